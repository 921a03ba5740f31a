// The runner as the window draws it: its legs stride in the run, opposite each other,
// and hang still while it idles; the head drops in defeat. Only the drawn pose moves:
// the simulated limbs stay where the template put them.
#include <gtest/gtest.h>

#include <string>

#include "frontend/gl/SceneRenderer.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/anim/Animator.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

class RunnerPoseTest : public ::testing::Test {
 protected:
  RunnerPoseTest() {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
    auto t = test::Must(lib.LoadTemplate("objects/Runner"));
    runner = test::Must(Instantiate(*w, *t, nullptr));
    body = runner->transform().Find("Body");
    anim = body->gameObject().GetComponent<Animator>();
  }
  // Where the window draws the bottom of a limb, relative to the runner.
  Vec3 Foot(const char* limb) {
    const Transform& t = *body->Find(limb);
    return SceneRenderer::WorldMatrix(t).MultiplyPoint3x4({0, -0.5f, 0}) - runner->transform().position();
  }
  Vec3 Top(const char* limb) {
    const Transform& t = *body->Find(limb);
    return SceneRenderer::WorldMatrix(t).MultiplyPoint3x4({0, 0.5f, 0}) - runner->transform().position();
  }
  void Play(const char* trigger, float seconds) {
    anim->SetTrigger(trigger);
    w.Run(seconds);
  }

  AssetLibrary lib{AssetSource::Embedded(EmbeddedFiles())};
  TestWorld w;
  SceneObject* runner = nullptr;
  Transform* body = nullptr;
  Animator* anim = nullptr;
};

TEST_F(RunnerPoseTest, LegsStrideOppositeInTheRunAndHangStillAtIdle) {
  ASSERT_TRUE(anim && anim->controller);
  const Vec3 legAtRest = body->Find("LegLeft")->localPosition();
  w.Run(0.5f);
  EXPECT_NEAR(Foot("LegLeft").z, Foot("LegRight").z, 0.02f) << "idle legs stride";

  Play("Run", 0.3f);
  ASSERT_TRUE(anim->IsInState("Run"));
  float lo = 1e9f, hi = -1e9f;
  int opposite = 0, frames = 0;
  for (int i = 0; i < 40; ++i) {  // over a full stride
    w.Step();
    const float l = Foot("LegLeft").z, r = Foot("LegRight").z;
    lo = std::min(lo, l);
    hi = std::max(hi, l);
    // The hips lean into the run: compare the feet with each other.
    if (std::fabs(l - r) > 0.1f) ++opposite;
    ++frames;
  }
  EXPECT_GT(hi - lo, 0.3f) << "the left foot does not swing";
  EXPECT_GT(opposite, frames / 2) << "the feet move together";
  EXPECT_EQ(body->Find("LegLeft")->localPosition(), legAtRest);
  EXPECT_EQ(body->Find("LegLeft")->localRotation(), Quat::Identity());
}

TEST_F(RunnerPoseTest, TheHeadDropsInDefeat) {
  w.Run(0.5f);
  const Vec3 before = Top("Head");
  Play("Defeat", 1.5f);
  const Vec3 after = Top("Head");
  EXPECT_LT(after.y, before.y - 0.1f);
  EXPECT_GT(after.z, before.z + 0.05f);  // toward the runner's forward, +z
}

}  // namespace
}  // namespace hue::test
