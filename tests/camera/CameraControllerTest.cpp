/*
 * Checks a camera rig that moves between views. Each CameraView places itself from the target and
 * its own offset, and the controller carries the rig to the current one: SwitchView blends there
 * over TransitionDuration, SnapView goes at once. Both need a Target, and the views must exist
 * before the controller is added, since it collects them then. Shake is separate and moves the
 * rig's first child, leaving the rig alone. Most tests make a rig, set the target, switch, and
 * then step frames of 1/60 s to a known part of the transition.
 */
#include "camera/CameraController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "camera/CameraView.h"
#include "game/GameTypes.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "testing/Near.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::Near;
using test::SameRotation;

// Wide enough for the drift of a transition time built up from many frames of 1/60 s.
constexpr float kEps = 1e-4f;

class CameraControllerTest : public ::testing::Test {
 protected:
  // A view that stays at `pos` whatever the target does, turned by `yaw` degrees.
  CameraView* FixedView(const char* name, Vec3 pos, float yaw = 0) {
    SceneObject& o = w->CreateObject(name);
    o.transform().SetRotation(Quat::Euler({0, yaw, 0}));
    auto* v = o.AddComponent<CameraView>();
    // With no axis following, the offset is the view's world position rather than a distance from
    // the target.
    v->FollowX = v->FollowY = v->FollowZ = false;
    v->Offset = pos;
    return v;
  }
  // The rig with its shake child, created after the views so that it finds them.
  CameraController* MakeRig(Vec3 at = {}) {
    SceneObject& o = w->CreateObject("Rig");
    o.transform().SetPosition(at);
    // Shake acts on the rig's first child, so this object is where its jolts can be read.
    shaker = &w->CreateObject("Shaker", &o.transform());
    return o.AddComponent<CameraController>();
  }
  // Valid only after a test has stored its rig in cc.
  Transform& Rig() { return cc->transform(); }
  void PressSpace() {
    w->input.PressKey(Key::Space);
    w.Step();
  }

  // Members are built in this order: the world before anything made in it, then the views a, b, c,
  // which is also the order the controller lists them in.
  test::TestWorld w;
  SceneObject& target = w->CreateObject("Runner");
  CameraView* a = FixedView("A", {0, 5, -10});
  CameraView* b = FixedView("B", {8, 2, 0}, 90);
  CameraView* c = FixedView("C", {0, 20, 0});
  SceneObject* shaker = nullptr;
  CameraController* cc = nullptr;
};

TEST_F(CameraControllerTest, InitCollectsViewsOnActiveObjectsAndWaitsForATarget) {
  SceneObject& off = w->CreateObject("Off");
  off.AddComponent<CameraView>();
  // An inactive object hides its view from the controller, so three views are counted, not four.
  off.SetActive(false);
  cc = MakeRig();
  ASSERT_EQ(cc->Views.size(), 3u);
  EXPECT_EQ(cc->Views[0], a);
  EXPECT_EQ(cc->Views[1], b);
  EXPECT_EQ(cc->Views[2], c);
  // No target yet: nothing was switched to.
  EXPECT_FALSE(cc->CurrentView);
  EXPECT_FALSE(a->isActiveCam());

  cc->Target = &target;
  cc->Init();
  EXPECT_EQ(cc->CurrentView, a);
  EXPECT_TRUE(a->isActiveCam());

  cc->CurrentView = c;  // preset
  cc->Init();
  EXPECT_EQ(cc->CurrentView, c);
  // A preset view is kept, but Init still starts a transition to it: 1 is the whole of it
  // remaining.
  EXPECT_EQ(cc->transitionTime(), 1);
}

TEST(CameraRigTemplateTest, SwitchesToItsPresetViewAtCreation) {
  test::TestWorld w;
  RegisterGameTypes();
  AssetLibrary lib;
  Template t("scene");
  ASSERT_TRUE(test::Ok(t.Parse(std::string(R"({"name": "Scene", "children": [
      {"name": "Runner", "position": [0, 0, 5]},
      {"name": "Idle", "components": [{"type": "CameraView", "Offset": [0, 3, -6], "NoiseX": "Cos",
                                       "CollisionMask": ["Default"], "LookAt": true}]},
      {"name": "Game", "components": [{"type": "CameraView", "Offset": [0, 8, -4], "Zoom": 1.5}]},
      {"name": "Rig", "components": [{"type": "CameraController", "Target": "Runner", "CurrentView": "Game",
                                      "TransitionDuration": 0.5}],
       "children": [{"name": "Shaker"}]}]})"),
                               lib)));
  // The views stand before the rig in the template, and the rig's references to the runner and the
  // preset view are resolved by name.
  SceneObject* root = test::Must(Instantiate(*w, t, nullptr));
  ASSERT_TRUE(root);
  auto* rig = root->transform().Find("Rig")->gameObject().GetComponent<CameraController>();
  auto* idle = root->transform().Find("Idle")->gameObject().GetComponent<CameraView>();
  auto* game = root->transform().Find("Game")->gameObject().GetComponent<CameraView>();
  ASSERT_EQ(rig->Views.size(), 2u);
  EXPECT_EQ(rig->Views[0], idle);
  EXPECT_EQ(idle->NoiseX, NoiseType::Cos);
  // Layer names in the template become bits of the mask.
  EXPECT_EQ(idle->CollisionMask.value, Layers::Bit(Layers::kDefault));
  EXPECT_EQ(rig->CurrentView, game);
  // The zoom scales the offset before the target is added: 1.5 x (0, 8, -4) + (0, 0, 5) = (0, 12,
  // -1). It holds before the first frame.
  EXPECT_TRUE(Near(game->transform().position(), Vec3(0, 12, -1)));
  w.Run(0.5f);
  EXPECT_TRUE(Near(rig->transform().position(), Vec3(0, 12, -1)));

  Template bad("bad");
  std::string err = test::ErrorOf(
      bad.Parse(std::string(R"({"name": "V", "components": [{"type": "CameraView", "NoiseY": "Wobble"}]})"), lib));
  EXPECT_NE(err.find("NoiseY"), std::string::npos) << err;
}

// The curve t^2 / (2 (t^2 - t) + 1) at the remaining part of the transition.
TEST_F(CameraControllerTest, SwitchBlendsFromTheRigAlongTheEaseCurve) {
  cc = MakeRig({10, 0, 0});
  cc->Target = &target;
  Rig().SetRotation(Quat::Euler({0, -90, 0}));
  const Quat startRot = Rig().rotation();
  const Vec3 startPos{10, 0, 0};
  cc->SwitchView(0);
  EXPECT_EQ(cc->CurrentView, a);
  const Vec3 viewPos = a->Offset;  // where its frame update keeps it
  const Quat viewRot = a->transform().rotation();

  // Frames of 1/60 s over a one-second transition: remaining, weight of the start pose.
  const std::tuple<int, float, float> samples[] = {
      {15, 0.75f, 0.9f}, {30, 0.5f, 0.5f}, {45, 0.25f, 0.1f}, {60, 0.0f, 0.0f}, {61, 0.0f, 0.0f}};
  int frame = 0;
  // The weights follow the curve: at 0.75 remaining, 0.5625 / (2 x (0.5625 - 0.75) + 1) = 0.5625 /
  // 0.625 = 0.9. Frame 61 checks that the rig stays put once the time has run out.
  for (auto [at, remaining, weight] : samples) {
    SCOPED_TRACE(at);
    // The samples count from the switch, so only the frames since the previous one are stepped.
    w.Step(at - frame);
    frame = at;
    EXPECT_NEAR(std::max(cc->transitionTime(), 0.0f), remaining, kEps);
    EXPECT_TRUE(Near(Rig().position(), Lerp(viewPos, startPos, weight)));
    EXPECT_TRUE(SameRotation(Rig().rotation(), Lerp(viewRot, startRot, weight)));
  }
}

TEST_F(CameraControllerTest, TransitionStartTravelsWithTheTarget) {
  cc = MakeRig({0, 0, -3});
  cc->Target = &target;
  cc->SwitchView(a);
  w.Step(29);
  // The view doesn't follow, so the move shifts only the start of the blend, from z -3 to 97. The
  // last frame then lands halfway between that and the view.
  target.transform().SetPosition({0, 0, 100});
  w.Step();  // remaining 0.5: half way
  // Loose: the remaining part is 0.5 only up to float drift, and the start is 100 units off.
  EXPECT_LT(Distance(Rig().position(), Lerp(a->transform().position(), Vec3(0, 0, 97), 0.5f)), 1e-3f);
}

TEST_F(CameraControllerTest, HalfSecondTransitionSettlesInHalfASecond) {
  cc = MakeRig({30, 30, 30});
  cc->Target = &target;
  cc->TransitionDuration = 0.5f;
  cc->SwitchView(b);
  // Half a second is 30 frames; one frame short of that the rig must still be on its way.
  w.Step(29);
  EXPECT_GT(Distance(Rig().position(), b->transform().position()), 1e-3f);
  w.Step();
  EXPECT_TRUE(Near(Rig().position(), b->transform().position()));
  EXPECT_TRUE(SameRotation(Rig().rotation(), b->transform().rotation()));
}

TEST_F(CameraControllerTest, ZeroDurationLandsAtOnce) {
  cc = MakeRig({30, 30, 30});
  cc->Target = &target;
  cc->TransitionDuration = 0;
  cc->SwitchView(b);
  w.Step();
  EXPECT_TRUE(Near(Rig().position(), b->transform().position()));
  // A division by the zero duration could yield NaN, which would spread through the blend into the
  // rotation.
  EXPECT_FALSE(std::isnan(Rig().rotation().w));
}

// A long frame overshoots the end of the transition; the rig must not swing back.
TEST_F(CameraControllerTest, OvershootingTheEndStaysOnTheView) {
  cc = MakeRig({30, 0, 0});
  cc->Target = &target;
  cc->SwitchView(c);
  w.Step(55);
  // Five of 60 frames remain when the hitch comes, so the time ends well below zero. There the
  // curve rises again: at -0.4 it gives 0.16 / 2.12, about 0.075, which would pull the rig back
  // towards its start.
  w->Step(5.0f);  // a hitch: the smoothed time jumps to about half a second
  EXPECT_LT(cc->transitionTime(), -0.3f);
  EXPECT_TRUE(Near(Rig().position(), c->transform().position()));
}

TEST_F(CameraControllerTest, SnapRightAfterSwitchCancelsTheTransition) {
  cc = MakeRig({30, 30, 30});
  cc->Target = &target;
  cc->SwitchView(a);
  cc->SnapView(b);
  // The snap has to drop the time left by the switch, or the next frame would blend from the old
  // rig position.
  EXPECT_EQ(cc->transitionTime(), 0);
  w.Step();
  EXPECT_TRUE(Near(Rig().position(), b->transform().position()));
  EXPECT_TRUE(SameRotation(Rig().rotation(), b->transform().rotation()));
}

TEST_F(CameraControllerTest, SwitchDuringATransitionStartsFromTheRigWhereItStands) {
  cc = MakeRig({30, 0, 0});
  cc->Target = &target;
  cc->SwitchView(a);
  w.Step(30);
  // Halfway from (30, 0, 0) to a is (15, 2.5, -5). Halfway from there to c is (7.5, 11.25, -2.5),
  // which the last check expects.
  const Vec3 midway = Rig().position();
  cc->SwitchView(c);
  w.Step(30);  // half way from where the rig stood to c
  EXPECT_TRUE(Near(Rig().position(), Lerp(c->transform().position(), midway, 0.5f)));
}

TEST_F(CameraControllerTest, SwitchesWithNoTargetNoViewOrABadIndexAreIgnored) {
  cc = MakeRig();
  cc->SwitchView(b);
  EXPECT_FALSE(cc->CurrentView);
  EXPECT_FALSE(b->isActiveCam());

  cc->Target = &target;
  cc->SnapView(a);
  // 3 is one past the last view, 7 is far past it, and -1 lies below the first.
  for (int idx : {3, 7, -1}) {
    cc->SwitchView(idx);
    EXPECT_EQ(cc->CurrentView, a) << idx;
  }
  cc->SwitchView(nullptr);
  EXPECT_EQ(cc->CurrentView, a);
  // Still zero from the snap: a refused switch must not start a transition either.
  EXPECT_EQ(cc->transitionTime(), 0);
}

TEST_F(CameraControllerTest, SpaceCyclesThroughTheViewsAndWraps) {
  cc = MakeRig();
  cc->Target = &target;
  cc->SnapView(a);
  w.Step();
  std::vector<CameraView*> seen;
  for (int i = 0; i < 4; ++i) {
    PressSpace();
    seen.push_back(cc->CurrentView.get());
  }
  // The first press leaves a for b; after c the cycle goes back to a.
  EXPECT_EQ(seen, (std::vector<CameraView*>{b, c, a, b}));
  w.Step(3);
  EXPECT_EQ(cc->CurrentView, b);  // only the frame the key goes down

  CameraView* stray = FixedView("Stray", {1, 1, 1});  // made after the views were collected
  cc->SnapView(stray);
  PressSpace();
  // A view outside the collected list has no successor, so the cycle begins again at the first.
  EXPECT_EQ(cc->CurrentView, a);
}

TEST_F(CameraControllerTest, ViewsNoLongerCurrentStillFollowTheirTarget) {
  a->FollowZ = true;
  cc = MakeRig();
  cc->Target = &target;
  cc->SnapView(a);
  cc->SwitchView(b);
  target.transform().SetPosition({0, 0, 40});
  w.Step();
  // Only z follows: 40 - 10 = 30, while x and y stay at the offset. The view updates although b is
  // current.
  EXPECT_TRUE(Near(a->transform().position(), Vec3(0, 5, 30)));
}

TEST_F(CameraControllerTest, ShakeJoltsTheFirstChildWithinTheAmplitudeThenResetsIt) {
  cc = MakeRig();
  // One second with a jolt every 0.25 s at up to 0.5 units: the second argument works as a period
  // in seconds, which gives the four jolts counted below.
  cc->Shake(1.0f, 0.25f, 0.5f);
  std::set<std::tuple<float, float, float>> jolts;
  for (int i = 0; i < 70; ++i) {
    Vec3 p = shaker->transform().localPosition();
    if (p != Vec3::Zero()) {
      EXPECT_LE(p.Length(), 0.5f + 1e-6f);
      // A jolt is held over several frames, and the set folds those equal offsets into one.
      jolts.insert({p.x, p.y, p.z});
    }
    w.Step();
  }
  EXPECT_EQ(jolts.size(), 4u);
  EXPECT_EQ(shaker->transform().localPosition(), Vec3::Zero());
  EXPECT_EQ(Rig().position(), Vec3::Zero());  // the rig itself stays put
}

TEST_F(CameraControllerTest, ShakeShorterThanOnePeriodOnlyResets) {
  cc = MakeRig();
  for (float frequency : {0.5f, 0.0f, -1.0f}) {
    SCOPED_TRACE(frequency);
    // The child is moved away first so that the reset can be seen.
    shaker->transform().SetLocalPosition({1, 2, 3});
    cc->Shake(0.3f, frequency, 2);
    // No frame has run: when no full period fits, or the period is zero or negative, the child is
    // reset within the call itself.
    EXPECT_EQ(shaker->transform().localPosition(), Vec3::Zero());
  }
}

TEST_F(CameraControllerTest, ShakeOnARigWithoutChildrenDoesNothing) {
  cc = MakeRig({2, 3, -4});
  const Quat turned = Quat::Euler({10, 25, 0});
  Rig().SetRotation(turned);
  // Removed at once rather than at the end of the frame, so Shake finds no child.
  w->DestroyNow(*shaker);
  const size_t objects = w->AllObjects().size();
  cc->Shake(0.5f, 0.1f, 1);
  // Through the shake and well past its end the rig stays where it is and gains nothing.
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_EQ(Rig().position(), Vec3(2, 3, -4)) << "frame " << frame;
    ASSERT_EQ(Rig().rotation(), turned) << "frame " << frame;
    ASSERT_EQ(Rig().childCount(), 0) << "frame " << frame;
    w.Step();
  }
  EXPECT_EQ(w->AllObjects().size(), objects);
}

}  // namespace
}  // namespace hue
