#include "crowd/Ally.h"

#include <gtest/gtest.h>

#include "crowd/CrowdFixture.h"
#include "platform/core/Layers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Shader.h"
#include "platform/ui/Image.h"
#include "testing/Near.h"

namespace hue::test {
namespace {

class AllyTest : public CrowdFixture {
 protected:
  // A grey figure with its trigger volume and a fill bar under a holder.
  Ally* Grey(Vec3 at = {0, 0, 8}) {
    Ally* a = Figure(AllyType::Normal, at);
    auto* c = a->gameObject().AddComponent<CapsuleCollider>();
    c->isTrigger = true;
    c->center = {0, 0.9f, 0};
    c->radius = 0.45f;
    c->height = 1.8f;
    SceneObject& holder = w->CreateObject("BarHolder", &a->transform());
    holder.SetActive(false);
    a->FillBar = w->CreateObject("Fill", &holder.transform()).AddComponent<Image>();
    a->MaxFillValue = 4;
    return a;
  }
  // A spray hit volume; it moves, so it carries a body.
  SceneObject& Spray(Vec3 at) {
    SceneObject& o = w->CreateObject("SprayCol");
    o.tag = "SprayCol";
    o.transform().SetPosition(at);
    o.AddComponent<SphereCollider>()->isTrigger = true;
    o.AddComponent<Rigidbody>();
    return o;
  }
  static float FillPos(const Ally* a) { return a->Skin->FindProperty(Shader::PropertyToID("_FillPos"))->value.x; }
  static Color Bottom(const Ally* a) {
    Vec4 v = a->Skin->FindProperty(Shader::PropertyToID("_BottomColor"))->value;
    return {v.x, v.y, v.z, v.w};
  }
  static Color Glow(const Ally* a) {
    Vec4 v = a->Skin->FindProperty(Shader::PropertyToID("_FluidEmission"))->value;
    return {v.x, v.y, v.z, v.w};
  }
  static bool BarShown(const Ally* a) { return a->FillBar->transform().parent()->gameObject().activeSelf(); }
};

TEST_F(AllyTest, SprayedFigureTakesTheColourFillsAndJoins) {
  Ally* a = Grey();
  SceneObject& spray = Spray({0, 1, 8});
  w.Step();
  EXPECT_TRUE(BarShown(a));
  w.Step();  // the stay sets Filling; this frame's update starts the fill
  EXPECT_TRUE(a->filling());
  EXPECT_EQ(Bottom(a).g, player->SprayColor.g);
  EXPECT_TRUE(Near(Glow(a), player->SprayColor * 0.5f, 1e-6f)) << "the glow is half the colour";
  EXPECT_EQ(a->SkinColor.g, player->SprayColor.g);
  // A gate in the middle of the fill does not recolour the figure.
  player->SprayColor = {1, 0, 0, 1};
  w.Run(1.0f);
  EXPECT_NEAR(a->FillValue, 2.0f, 0.1f);  // spray power 2
  EXPECT_NEAR(FillPos(a), a->FillValue / 4, 1e-6f);
  EXPECT_NEAR(a->FillBar->fillAmount, a->FillValue / 4, 1e-6f);
  EXPECT_EQ(Bottom(a).r, 0.1f);
  EXPECT_FALSE(a->Colored);

  const int before = Score();
  w.Run(1.1f);
  EXPECT_TRUE(a->Colored);
  EXPECT_EQ(Score(), before + 5);
  EXPECT_EQ(player->Allys.size(), 1u);
  EXPECT_EQ(a->gameObject().layer, *Layers::IndexOf("AllyColored"));
  EXPECT_FALSE(BarShown(a));
  EXPECT_EQ(LastTrigger(a), "Run");
  EXPECT_EQ(CountPlayed("join"), 1);
  (void)spray;
}

TEST_F(AllyTest, JoinsOnTheFrameItBecomesFullEvenAsTheSprayLeaves) {
  Ally* a = Grey();
  SceneObject& spray = Spray({0, 1, 8});
  w.Step(2);
  a->FillValue = 3.99f;
  const int before = Score();
  w.Step();  // reaches full in this frame
  EXPECT_GE(a->FillValue, 4.0f);
  EXPECT_TRUE(a->Colored);
  EXPECT_EQ(player->Allys.size(), 1u);
  // Gone the very next frame: the figure has joined already and stays joined.
  spray.transform().SetPosition({30, 1, 8});
  w.Step(20);
  EXPECT_TRUE(a->Colored);
  EXPECT_EQ(Score(), before + 5);
  EXPECT_EQ(player->Allys.size(), 1u);
}

TEST_F(AllyTest, JoiningTwiceScoresAndSoundsTwiceButCountsOnce) {
  Ally* a = Grey();
  const int score = Score();
  a->FollowPlayer();
  a->FollowPlayer();
  EXPECT_EQ(Score(), score + 10);
  EXPECT_EQ(CountPlayed("join"), 2);
  EXPECT_EQ(player->Allys.size(), 1u);
}

TEST_F(AllyTest, EnemiesAndRainbowsIgnoreTheSprayAndGetTheirSphere) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 8});
  Ally* r = Figure(AllyType::Rainbow, {3, 0, 8});
  w.Step();
  for (Ally* a : {e, r}) {
    auto* s = a->gameObject().GetComponent<SphereCollider>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isTrigger);
    EXPECT_EQ(s->radius, 8);
    EXPECT_TRUE(a->gameObject().GetComponent<Rigidbody>()->AllFrozen());
  }
  EXPECT_EQ(e->gameObject().tag, "Enemies");
  EXPECT_TRUE(lm->Guards.empty());  // a roadside enemy is no guard
  Spray({0, 1, 8});
  Spray({3, 1, 8});
  w.Run(1.0f);
  EXPECT_EQ(e->FillValue, 0);
  EXPECT_EQ(r->FillValue, 0);
  EXPECT_FALSE(e->filling() || r->filling());
}

TEST_F(AllyTest, FollowingStopsWithinHalfAUnitOfTheSlot) {
  Ally* a = Member(AllyType::Normal, {0, 0, 0});
  a->PosOffset = {0, 0, -2};
  a->transform().SetPosition({0.5f, 0, -2});  // exactly 0.5 from the slot
  w.Step();
  EXPECT_EQ(a->transform().position().x, 0.5f);
  EXPECT_EQ(a->transform().position().z, -2.0f);

  a->transform().SetPosition({0, 0, -6});
  w.Step();
  // Along the flat direction to the slot at the runner's speed.
  EXPECT_NEAR(a->transform().position().z, -6 + 6 * w->time.smoothDeltaTime, 1e-4f);
  EXPECT_EQ(a->transform().position().y, 0);

  // In the castle fight a member that is not fighting stays where it is.
  player->Attacking = true;
  Vec3 before = a->transform().position();
  w.Step(5);
  EXPECT_EQ(a->transform().position().z, before.z);
}

// In his lane, ahead of the runner or just behind him, a member stands between him and the
// camera: on its way to a wing slot it steps out sideways before anything else, however
// near the slot; deeper behind him it heads straight for the slot.
TEST_F(AllyTest, AMemberOnItsWayToAWingPassesBesideTheRunner) {
  Ally* a = Member(AllyType::Normal, {0, 0, 0});
  struct Case {
    Vec3 at, slot;
    bool sideways;
  };
  const Case cases[] = {
      {{0, 0, 5}, {-0.9f, 0, -1.3f}, true},        // coming back from ahead
      {{0.5f, 0, -1.3f}, {0.9f, 0, -1.3f}, true},  // within half a unit of the slot
      {{-0.2f, 0, -2}, {0.9f, 0, -2.3f}, true},    // toward its slot's side
      {{0, 0, -4}, {0.9f, 0, -2.3f}, false},       // deep behind: straight on
      {{1.2f, 0, 5}, {0.9f, 0, -1.3f}, false},     // already beside his lane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.z);
    a->PosOffset = c.slot;
    a->transform().SetPosition(c.at);
    w.Step();
    const Vec3 p = a->transform().position();
    const float step = 6 * w->time.smoothDeltaTime;
    if (c.sideways) {
      EXPECT_EQ(p.z, c.at.z);
      EXPECT_NEAR(p.x, c.at.x + (c.slot.x > 0 ? step : -step), 1e-4f);
    } else {
      EXPECT_NE(p.z, c.at.z);
    }
  }
}

TEST_F(AllyTest, MissingReferencesSkipTheirStep) {
  // A collider tagged "Ally" with no figure on it has nobody to engage.
  Ally* e = Figure(AllyType::Enemy, {0, 0, 0});
  SceneObject& stray = w->CreateObject("Stray");
  stray.tag = "Ally";
  stray.transform().SetPosition({0, 0, 2});
  stray.AddComponent<CapsuleCollider>()->isTrigger = true;
  stray.AddComponent<Rigidbody>();
  w.Step(2);
  EXPECT_FALSE(e->Attacking);
  // With the runner gone a sprayed figure takes no paint, and nothing breaks.
  Ally* a = Grey();
  w->Destroy(player->gameObject());
  w.Step();
  Spray({0, 1, 8});
  w.Run(0.5f);
  EXPECT_EQ(a->FillValue, 0);
  EXPECT_FALSE(a->Colored);
}

TEST_F(AllyTest, StartOfARunDropsTheFallenFromOpponentLists) {
  Ally* a = Figure(AllyType::Enemy);
  Ally* b = Member();
  Ally* c = Member();
  a->AttackTarget = {b, c, b};
  w->Destroy(b->gameObject());
  w.Step();
  lm->StartGame();
  ASSERT_EQ(a->AttackTarget.size(), 1u);
  EXPECT_EQ(a->AttackTarget[0].get(), c);
}

// The first touch of the spray splashes the figure's new colour on the road at its feet.
TEST_F(AllyTest, TheFirstTouchSplashesTheRoadBelowInTheSprayColour) {
  Paintable* road = PaintedRoad();
  Ally* a = Grey({0.5f, 0, 8});
  const Vec3 feet = a->transform().position();
  ASSERT_EQ(PaintAt(*road, feet).a, 0);
  Spray({0.5f, 1, 8});
  w.Step(2);
  ASSERT_TRUE(a->filling());
  const Color splash = PaintAt(*road, feet);
  EXPECT_GT(splash.a, 0.5f);
  EXPECT_TRUE(SameHue(splash, player->SprayColor, 0.03f)) << Str(splash);
  EXPECT_EQ(PaintAt(*road, feet + Vec3{0, 0, 3}).a, 0) << "a splash, not the whole road";
}

}  // namespace
}  // namespace hue::test
