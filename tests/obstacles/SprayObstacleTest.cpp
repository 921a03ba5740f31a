/*
 * Drives buckets, bridges, gears and cages through spraying with a stepped world, and checks the
 * fill, the release or burst, the sounds and the score at set times. A test lays out a root with
 * its parts, builds the component on a trigger under it, places a spray volume in that trigger and
 * runs the clock to just before and just after each expected change. The player, figures, road and
 * sound counts come from the crowd fixture.
 */
#include <gtest/gtest.h>

#include "crowd/CrowdFixture.h"
#include "obstacles/Bridge.h"
#include "obstacles/Bucket.h"
#include "obstacles/Gear.h"
#include "obstacles/Jail.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Shader.h"
#include "testing/Near.h"

namespace hue::test {
namespace {

// Buckets, gears and cages made in code the way their templates lay them out: a root,
// a trigger object under it carrying the component, and the obstacle's other parts.
class SprayObstacleTest : public CrowdFixture {
 protected:
  SceneObject& Root(const char* name, Vec3 at) {
    SceneObject& root = w->CreateObject(name);
    root.transform().SetPosition(at);
    return root;
  }
  SceneObject& TriggerUnder(SceneObject& root) {
    SceneObject& t = w->CreateObject("Trigger", &root.transform());
    // The box reaches one unit from the root along each axis. The tests put the spray's centre at
    // y 1, on its top face, so the sphere's lower half reaches inside.
    auto* box = t.AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    return t;
  }
  SceneObject& Spray(Vec3 at) {
    SceneObject& o = w->CreateObject("SprayCol");
    o.tag = "SprayCol";
    o.transform().SetPosition(at);
    o.AddComponent<SphereCollider>()->isTrigger = true;
    o.AddComponent<Rigidbody>();
    return o;
  }
  // Awakes the tree as a template build would, children first in creation order.
  template <class T>
  T* Build(SceneObject& root, SceneObject& trigger) {
    // Awake is held back until the component is on its trigger and the tree is whole. The figure
    // or burst effect it finds for itself has to be under the root before this call, while public
    // fields such as BucketMesh, GearRenderer and FillBar are set by the tests afterwards.
    w->BeginDeferredAwake();
    T* c = trigger.AddComponent<T>();
    w->EndDeferredAwake({&root, &trigger});
    return c;
  }
  static float FillPos(Renderer* r) {
    const MaterialProperty* p = r->FindProperty(Shader::PropertyToID("_FillPos"));
    // A property that was never written reads as 0, the same as an empty fill.
    return p ? p->value.x : 0;
  }
  static Color Paint(Renderer* r) {
    const MaterialProperty* p = r->FindProperty(Shader::PropertyToID("_BottomColor"));
    return p ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : Color{};
  }
  ParticleEmitter* Burst(SceneObject& root) {
    SceneObject& fx = w->CreateObject("Burst", &root.transform());
    auto* e = fx.AddComponent<ParticleEmitter>();
    // Kept silent at creation, so an effect found playing later was started by the obstacle.
    e->playOnAwake = false;
    fx.AddComponent<MeshRenderer>();  // a renderer on the effect's own object stays
    return e;
  }
};

TEST_F(SprayObstacleTest, BucketAtPowerTwoFillsInOneAndAHalfSecondsThenReleasesItsFigure) {
  Paintable* road = PaintedRoad({0, 0, 10});
  SceneObject& root = Root("Bucket", {0, 0, 10});
  root.AddComponent<Animator>();
  Ally* inside = Figure(AllyType::Rainbow, {0, 0, 10});
  inside->transform().SetParent(&root.transform(), true);
  SceneObject& trigger = TriggerUnder(root);
  auto* body = w->CreateObject("Body", &root.transform()).AddComponent<MeshRenderer>();
  Bucket* bucket = Build<Bucket>(root, trigger);
  bucket->BucketMesh = body;
  ASSERT_EQ(bucket->mainAlly(), inside);

  // Changed after the bucket is built, so the colour checks below also show that the paint is not
  // fixed at creation.
  player->SprayColor = {0.1f, 0.8f, 0.3f, 1};
  SceneObject& spray = Spray({0, 1, 10});
  w.Step(2);  // contact begins
  ASSERT_TRUE(bucket->filling());
  // At power two the fill gains 2 a second towards 3. After 1.4 seconds and the two contact steps
  // it is just under 2.9; another 0.15 seconds brings it to about 3.1.
  w.Run(1.4f);
  EXPECT_EQ(Paint(body), player->SprayColor) << "it fills with the spray's paint";
  EXPECT_LT(bucket->fillValue(), 3.0f);
  EXPECT_EQ(PaintAt(*road, {0, 0, 10}).a, 0);
  w.Run(0.15f);
  EXPECT_GE(bucket->fillValue(), 3.0f);
  // Full: it splashes the spray's colour on the road below.
  const Color splash = PaintAt(*road, {0, 0, 10});
  EXPECT_GT(splash.a, 0.5f);
  EXPECT_TRUE(SameHue(splash, player->SprayColor, 0.03f)) << Str(splash);
  // The material's scale is the bucket's fill divided by 3, so a fill of 1.5 shows as 0.5.
  EXPECT_NEAR(FillPos(body), bucket->fillValue() / 3, 1e-6f);
  EXPECT_EQ(root.GetComponent<Animator>()->lastTrigger(), "Start");
  spray.SetActive(false);  // full: the release goes on without the spray

  // While its figure fights the bucket waits, figure fill and all.
  Ally* enemy = Figure(AllyType::Enemy, {0, 0, 40});
  inside->AttackTarget = {enemy};
  inside->Attacking = true;
  const float held = FillPos(inside->Skin.get());
  w.Run(0.5f);
  EXPECT_EQ(FillPos(inside->Skin.get()), held);
  inside->AttackTarget.clear();
  inside->Attacking = false;

  // Taken while the figure is still held, so the difference of 5 below is what its release earns.
  const int score = Score();
  w.Run(1.1f);
  EXPECT_EQ(bucket->mainAlly(), nullptr);
  EXPECT_TRUE(inside->Colored);
  EXPECT_EQ(inside->Type, AllyType::Normal);
  EXPECT_EQ(inside->SkinColor, player->SprayColor) << "the freed figure joins in the crowd's paint";
  EXPECT_EQ(Paint(inside->Skin.get()), player->SprayColor);
  EXPECT_EQ(Score(), score + 5);
  EXPECT_EQ(CountPlayed("join"), 1);
  EXPECT_EQ(CountPlayed("obstacle"), 1);
  EXPECT_EQ(player->Allys.size(), 1u);
}

TEST_F(SprayObstacleTest, BucketSkipsAFigureThatAlreadyJoined) {
  SceneObject& root = Root("Bucket", {0, 0, 10});
  Ally* inside = Figure(AllyType::Normal, {0, 0, 10});
  inside->transform().SetParent(&root.transform(), true);
  SceneObject& trigger = TriggerUnder(root);
  Bucket* bucket = Build<Bucket>(root, trigger);
  inside->FollowPlayer();  // sprayed full through the bucket's wall
  // Read after the figure has joined, so anything the bucket added for releasing it a second time
  // would show. The three seconds that follow are twice what a bucket needs to fill at power two.
  const int score = Score();
  Spray({0, 1, 10});
  w.Run(3.0f);
  EXPECT_EQ(bucket->mainAlly(), nullptr);
  EXPECT_EQ(Score(), score);
  EXPECT_EQ(CountPlayed("join"), 1);
  EXPECT_EQ(player->Allys.size(), 1u);
}

TEST_F(SprayObstacleTest, BucketWithPowerZeroNeverFills) {
  SceneObject& root = Root("Bucket", {0, 0, 10});
  Ally* inside = Figure(AllyType::Rainbow, {0, 0, 10});
  inside->transform().SetParent(&root.transform(), true);
  SceneObject& trigger = TriggerUnder(root);
  Bucket* bucket = Build<Bucket>(root, trigger);
  player->SprayPower = 0;
  Spray({0, 1, 10});
  w.Run(3.0f);
  // Compared exactly, so even one step's gain would fail. At power two the same three seconds
  // would fill the bucket twice over.
  EXPECT_EQ(bucket->fillValue(), 0);
  EXPECT_FALSE(inside->Colored);
}

TEST_F(SprayObstacleTest, BridgeSprayedFullStartsItsRootAndSoundsOnce) {
  SceneObject& root = Root("Bridge", {0, 0, 10});
  auto* anim = root.AddComponent<Animator>();
  auto* plank = w->CreateObject("Plank", &root.transform()).AddComponent<MeshRenderer>();
  SceneObject& trigger = TriggerUnder(root);
  Bridge* bridge = Build<Bridge>(root, trigger);
  bridge->Bridges = {plank};
  Spray({0, 1, 10});
  w.Step(2);
  // A bridge needs one second of contact whatever the power. With the two steps above this comes
  // to about 0.93 seconds, so no sound is due yet.
  w.Run(0.9f);
  EXPECT_EQ(CountPlayed("obstacle"), 0);
  w.Run(0.2f);
  // Contact has lasted about 1.13 seconds by now, so a fill still growing would miss this
  // tolerance: it stops on the step that completes it.
  EXPECT_NEAR(FillPos(plank), 1, 0.02f);
  EXPECT_EQ(anim->lastTrigger(), "Start");
  EXPECT_EQ(CountPlayed("obstacle"), 1);
  // The spray stays in contact for another second to show that a finished bridge does not sound
  // again.
  w.Run(1);
  EXPECT_EQ(CountPlayed("obstacle"), 1);
}

TEST_F(SprayObstacleTest, GearBurstsAfterHalfASecondAtPowerTwoAndItsRootGoesASecondLater) {
  SceneObject& root = Root("Gear", {0, 0, 10});
  auto* mesh = w->CreateObject("Mesh", &root.transform()).AddComponent<MeshRenderer>();
  ParticleEmitter* fx = Burst(root);
  SceneObject& trigger = TriggerUnder(root);
  Gear* gear = Build<Gear>(root, trigger);
  gear->GearRenderer = mesh;
  ASSERT_EQ(gear->destroyFX(), fx);

  Spray({0, 1, 10});
  w.Step(2);
  // The gear is full at 1, half a second at power two. This stops at about 0.97 and the next 0.1
  // seconds carry it past full.
  w.Run(0.45f);
  EXPECT_LT(gear->fillAmount(), 1.0f);
  EXPECT_TRUE(mesh->enabled());
  w.Run(0.1f);
  EXPECT_GE(gear->fillAmount(), 1.0f);
  EXPECT_NEAR(FillPos(mesh), gear->fillAmount(), 1e-6f);
  EXPECT_EQ(Paint(mesh), player->SprayColor) << "it fills with the spray's paint";
  EXPECT_FALSE(mesh->enabled());
  EXPECT_TRUE(fx->gameObject().GetComponent<MeshRenderer>()->enabled());
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(CountPlayed("obstacle"), 1);
  // The burst came less than 0.1 seconds ago. Checking after 0.9 and again after 1.1 more seconds
  // brackets the one second the root stays up to let the effect play.
  w.Run(0.9f);
  EXPECT_TRUE(root.activeSelf());
  w.Run(0.2f);
  EXPECT_FALSE(root.activeSelf());
  EXPECT_EQ(CountPlayed("obstacle"), 1);  // it burst once
}

TEST_F(SprayObstacleTest, CageBarNeverPassesFullAndTheFreedFigureRunsWithTheCrowd) {
  SceneObject& allyParent = w->CreateObject("Allies");
  // The freed figure is moved under the object with this tag. Left under the cage's root, it would
  // vanish when that root is switched off.
  allyParent.tag = "AllyParent";
  SceneObject& root = Root("Cage", {0, 0, 10});
  Ally* guy = Figure(AllyType::Rainbow, {0, 0, 10});
  guy->transform().SetParent(&root.transform(), true);
  auto* bars = w->CreateObject("Bars", &root.transform()).AddComponent<MeshRenderer>();
  SceneObject& bar = w->CreateObject("Bar", &root.transform());
  Burst(root);
  SceneObject& trigger = TriggerUnder(root);
  Jail* jail = Build<Jail>(root, trigger);
  jail->FillBar = &bar;
  jail->MaxFillAmount = 1.5f;
  ASSERT_EQ(jail->rainbowGuy(), guy);

  Spray({0, 1, 10});
  w.Step(2);
  float widest = 0;
  for (int i = 0; i < 60; ++i) {
    w.Step();
    // The widest value over all the steps is kept, because a look at the end alone would miss a
    // bar that overshot for a moment and came back.
    widest = std::max(widest, bar.transform().localScale().x);
  }
  EXPECT_GE(jail->currentFillAmount(), 1.5f);
  // The fill amount may pass its maximum of 1.5, but the bar's scale stops at exactly 1.
  EXPECT_EQ(widest, 1.0f);
  EXPECT_TRUE(guy->Colored);
  EXPECT_EQ(guy->transform().parent(), &allyParent.transform());
  EXPECT_EQ(CountPlayed("rainbow"), 1);
  EXPECT_FALSE(bars->enabled());
  // The figure's skin began under the same root as the bars, so hiding the cage must leave it out.
  EXPECT_TRUE(guy->Skin->enabled());
  w.Run(1.2f);
  EXPECT_FALSE(root.activeSelf());
  EXPECT_TRUE(guy->gameObject().activeInHierarchy());
  ASSERT_EQ(player->Allys.size(), 1u);
  EXPECT_EQ(player->Allys[0].get(), guy);
}

TEST_F(SprayObstacleTest, MissingPartsSkipOnlyTheStepsThatNeedThem) {
  // A bucket with no figure never fills; a gear with no burst effect still bursts and goes.
  SceneObject& bucketRoot = Root("Bucket", {0, 0, 10});
  Bucket* bucket = Build<Bucket>(bucketRoot, TriggerUnder(bucketRoot));
  SceneObject& gearRoot = Root("Gear", {4, 0, 10});
  // GearRenderer is not set here either, so the gear has neither a mesh to paint nor an effect to
  // play. At x 4 its trigger spans 3 to 5, clear of the bucket's, which ends at 1, so each
  // obstacle has its own spray.
  Gear* gear = Build<Gear>(gearRoot, TriggerUnder(gearRoot));
  EXPECT_EQ(gear->destroyFX(), nullptr);
  Spray({0, 1, 10});
  Spray({4, 1, 10});
  // Enough for the gear's half second of filling and the further second before its root goes. A
  // bucket holding a figure would also be full by then, at 1.5 seconds.
  w.Run(2.0f);
  EXPECT_EQ(bucket->fillValue(), 0);
  EXPECT_GE(gear->fillAmount(), 1);
  EXPECT_FALSE(gearRoot.activeSelf());
  // The single sound is the gear's; the bucket that never filled adds none.
  EXPECT_EQ(CountPlayed("obstacle"), 1);
}

}  // namespace
}  // namespace hue::test
