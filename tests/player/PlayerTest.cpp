/*
 * Checks the runner by building it from a JSON template in a small test world, calling its steps
 * directly and reading back the scene objects it drives. Spawn only instantiates the runner, so
 * each test decides when Init runs and can look at the state before it. Init then sets the aim,
 * lays the arc and the hit volumes along it, and colours the gun; later calls such as Restart and
 * SetSprayColor build on that state. Player::Main is shared between runners, so a test that wants
 * a second first runner destroys the old one or resets the world. State that only the game
 * normally changes is reached through PlayerProbe.
 */
#include "player/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/CameraView.h"
#include "game/GameTypes.h"
#include "platform/anim/AimRig.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "player/RunnerTemplate.h"
#include "testing/Near.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {

namespace {

using test::Near;

// Copies both arguments into locals first, so each is evaluated once even though four channels are
// compared. The do/while wrapper makes the macro behave as one statement after an if.
#define EXPECT_COLOR_EQ(actual, expected) \
  do {                                    \
    Color x_ = (actual), y_ = (expected); \
    EXPECT_FLOAT_EQ(x_.r, y_.r);          \
    EXPECT_FLOAT_EQ(x_.g, y_.g);          \
    EXPECT_FLOAT_EQ(x_.b, y_.b);          \
    EXPECT_FLOAT_EQ(x_.a, y_.a);          \
  } while (0)

using test::RunnerTemplate;

class PlayerTest : public ::testing::Test {
 protected:
  // The game types must be registered before a template that names them is parsed, and the assets
  // must carry the names the template uses. The gun starts out white, which is how later checks
  // tell an untouched shared material from a tinted one.
  PlayerTest() {
    RegisterGameTypes();
    auto gun = std::make_shared<Material>("Lit");
    gun->SetColor("_BaseColor", Color::White());
    lib.Register<Material>("Gun", gun);
    lib.Register<Material>("Trim", std::make_shared<Material>("Lit"));
    lib.Register<AudioClip>("spray", std::make_shared<AudioClip>("spray", std::vector<float>(44100, 0.1f)));
  }

  // Returns the runner before Init. Call it again after w.Reset(), because it also hands the asset
  // library to the new world.
  Player& Spawn(Vec3 at = {}, int volumes = 10) {
    w->assets = &lib;
    Template t("test/Runner");
    Status parsed = t.Parse(RunnerTemplate(volumes), lib);
    EXPECT_TRUE(parsed) << parsed.error().message;
    SceneObject* root = test::Must(Instantiate(*w, t, at, Quat::Identity(), nullptr));
    EXPECT_TRUE(root);
    return *root->GetComponent<Player>();
  }
  static SceneObject& Child(Player& p, const char* path) { return p.transform().Find(path)->gameObject(); }
  static Transform& Hits(Player& p) { return p.ShootColliders->transform(); }
  static Renderer& GunRenderer(Player& p) { return *p.Gun->GetComponent<MeshRenderer>(); }
  // Reads the value the renderer holds for one material slot. A missing property fails the test
  // and yields a clear colour, so the caller's comparison can still run. In the template slot 0 is
  // Trim and slot 1 is Gun.
  static Color Shown(const Renderer& r, const char* property, int slot) {
    const MaterialProperty* m = r.FindProperty(Shader::PropertyToID(property), slot);
    EXPECT_TRUE(m) << property;
    return m ? Color{m->value.x, m->value.y, m->value.z, m->value.w} : Color::Clear();
  }
  static const std::string& Trigger(Player& p) {
    return p.gameObject().GetComponentInChildren<Animator>(true)->lastTrigger();
  }

  // The gun and everything shown with it, as one flag each.
  static void ExpectGunShown(Player& p, bool shown) {
    // The target volume is what switches at once; the audible volume only eases towards it and is
    // checked separately. Each hit volume is tested itself, since it is the children that are
    // switched on and off.
    EXPECT_EQ(p.SprayParticle->isEmitting(), shown);
    EXPECT_EQ(p.SprayCollisionParticle->isEmitting(), shown);
    EXPECT_FLOAT_EQ(p.targetSprayVolume(), shown ? 1.0f : 0.0f);
    EXPECT_EQ(Child(p, "Body").activeSelf(), shown);
    EXPECT_EQ(p.gameObject().GetComponentInChildren<AimRig>(true)->enabled(), shown);
    EXPECT_EQ(p.ShootTargetBall->activeSelf(), shown);
    EXPECT_EQ(p.ShootPoint->activeSelf(), shown);
    for (Transform* hit : Hits(p).children())
      EXPECT_EQ(hit->gameObject().activeSelf(), shown) << hit->gameObject().name;
  }

  test::TestWorld w;
  AssetLibrary lib;
};

// Main is claimed at creation but a duplicate is only removed at Init, so between the two both
// runners exist and Main must keep pointing at the first.
TEST_F(PlayerTest, TheFirstRunnerIsMainFromItsCreationAndASecondRemovesItselfAtInit) {
  EXPECT_EQ(Player::Main.get(), nullptr);
  Player& first = Spawn();
  EXPECT_EQ(Player::Main.get(), &first);
  Player& second = Spawn({3, 0, 0});
  EXPECT_EQ(Player::Main.get(), &first);

  first.Init();
  second.Init();
  // The duplicate's set-up still ran, on its own objects only.
  EXPECT_TRUE(Near(second.shootTarget(), Vec3(0, 0, 3)));
  // Destruction is only marked here; the object stays valid until the next Step, which is when the
  // handle turns empty.
  EXPECT_TRUE(second.gameObject().destroying());
  EXPECT_FALSE(first.gameObject().destroying());
  Handle<Player> gone(&second);
  w.Step();
  EXPECT_FALSE(gone);
  EXPECT_EQ(Player::Main.get(), &first);

  // Destroying the runner forgets it; a new world starts with none.
  w->Destroy(first.gameObject());
  w.Step();
  EXPECT_EQ(Player::Main.get(), nullptr);
  Player& next = Spawn();
  EXPECT_EQ(Player::Main.get(), &next);
  w.Reset();
  EXPECT_EQ(Player::Main.get(), nullptr);
}

// The runner stands away from the origin so that an offset mistaken for a world position would
// show. The aim (0, 0, 3) is relative to the runner: from (1, 0, 2) the arc has to land at (1, 0,
// 5).
TEST_F(PlayerTest, InitAimsThreeAheadAndStringsTheArcAndVolumesFromTheNozzle) {
  Player& p = Spawn({1, 0, 2});
  p.Init();
  EXPECT_FLOAT_EQ(p.defaultMoveSpeed(), 4.5f);
  EXPECT_TRUE(Near(p.shootTarget(), Vec3(0, 0, 3)));

  // The arc leaves the nozzle and lands 3 ahead of the runner, on the ground.
  const Vec3 nozzle = p.ShootPoint->transform().position();
  // Runner (1, 0, 2) plus gun (0.3, 1.2, 0.4) plus nozzle (0, 0, 0.5) gives this point.
  EXPECT_TRUE(Near(nozzle, Vec3(1.3f, 1.2f, 2.9f)));
  const Vec3 g = w->gravity;
  const Vec3 v = p.ShootData.Velocity;
  const float T = p.ShootData.Time;
  ASSERT_GT(T, 0);
  EXPECT_TRUE(Near(nozzle + v * T + g * (T * T / 2), Vec3(1, 0, 5)));

  const LineRenderer& line = *p.ShootLine;
  // 31 points make 30 equal time steps, so point 0 is the launch, point 15 is at half the flight
  // time and point 30 is the landing. The count is asserted because the fixed indices below depend
  // on it.
  ASSERT_EQ(line.positionCount(), 31);
  EXPECT_TRUE(Near(line.GetPosition(0), nozzle));
  EXPECT_TRUE(Near(line.GetPosition(30), Vec3(1, 0, 5)));
  const float t15 = T / 2;
  EXPECT_TRUE(Near(line.GetPosition(15), nozzle + v * t15 + g * (t15 * t15 / 2)));

  // Volumes 1..9 at tenths of the flight; volume 0 stays where the template put it.
  Transform& hits = Hits(p);
  EXPECT_TRUE(Near(hits.GetChild(0)->position(), Vec3(1, 0, 2)));
  for (int i = 1; i <= 9; ++i) {
    float t = T * static_cast<float>(i) / 10;
    EXPECT_TRUE(Near(hits.GetChild(i)->position(), nozzle + v * t + g * (t * t / 2)));
  }
  EXPECT_EQ(Trigger(p), "Idle1");
  // The template sets this zoom to 1.7, so a 1 here can only come from Init.
  EXPECT_FLOAT_EQ(p.OnGameCameraView->Zoom, 1);
}

// Size is power times index over count: with power 3 and ten volumes, volume 5 gets 3 * 5 / 10 =
// 1.5 and volume 9 gets 2.7. Volume 0 therefore has no size.
TEST_F(PlayerTest, InitSizesTheVolumesAlongTheArcForThePowerOfThatMoment) {
  Player& p = Spawn();
  ASSERT_FLOAT_EQ(p.SprayPower, 3);  // the constructor's power
  p.Init();
  Transform& hits = Hits(p);
  EXPECT_TRUE(Near(hits.GetChild(0)->localScale(), Vec3(0, 0, 0)));
  EXPECT_TRUE(Near(hits.GetChild(5)->localScale(), Vec3(1.5f, 1.5f, 1.5f)));
  EXPECT_TRUE(Near(hits.GetChild(9)->localScale(), Vec3(2.7f, 2.7f, 2.7f)));
  // They are not resized by a later power.
  p.Restart();
  // Restart drops the power to 1, which would give 0.5 if the sizes were worked out again.
  EXPECT_TRUE(Near(hits.GetChild(5)->localScale(), Vec3(1.5f, 1.5f, 1.5f)));
}

// Size depends on the number of volumes but the place on the arc does not. Volume 2 of 4 is 3 * 2
// / 4 = 1.5 wide yet still sits at two tenths of the flight. With 12 volumes, numbers 10 and 11
// are sized but stay at the origin.
TEST_F(PlayerTest, OnlyVolumesOneToNineFollowTheArcHoweverManyThereAre) {
  for (int count : {4, 12}) {
    // A fresh world for each count, otherwise the second runner would be a duplicate and remove
    // itself at Init.
    w.Reset();
    Player& p = Spawn({}, count);
    p.Init();
    Transform& hits = Hits(p);
    ASSERT_EQ(hits.childCount(), count);
    const Vec3 n = p.ShootPoint->transform().position();
    for (int i = 0; i < count; ++i) {
      float s = 3.0f * static_cast<float>(i) / static_cast<float>(count);
      EXPECT_TRUE(Near(hits.GetChild(i)->localScale(), Vec3(s, s, s)));
      float t = p.ShootData.Time * static_cast<float>(i) / 10;
      Vec3 expected = i >= 1 && i <= 9 ? n + p.ShootData.Velocity * t + w->gravity * (t * t / 2) : Vec3::Zero();
      SCOPED_TRACE(std::to_string(count) + " volumes, volume " + std::to_string(i));
      EXPECT_TRUE(Near(hits.GetChild(i)->position(), expected));
    }
  }
}

// Sideways the offset is held within 5.5 either way, ahead it runs from the given near limit to
// 18, and height is flattened to 0. The near limit is a parameter because set-up allows 3 while
// the run needs 6.
TEST_F(PlayerTest, TheAimOffsetIsKeptOnTheRoadAndWithinReach) {
  struct Case {
    Vec3 in;
    float nearLimit;
    Vec3 out;
  };
  const Case cases[] = {
      {{0, 0, 0}, 3, {0, 0, 3}},        // set-up: 3 ahead
      {{9, 0, 40}, 3, {5.5f, 0, 18}},   // too far right and too far ahead
      {{-9, 2, -1}, 3, {-5.5f, 0, 3}},  // left, behind, off the ground
      {{0, 0, 3}, 6, {0, 0, 6}},        // the run's nearer limit
      {{1, 0, 10}, 6, {1, 0, 10}},      // inside: unchanged
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(Player::ClampShootTarget(c.in, c.nearLimit), c.out));
}

TEST_F(PlayerTest, ShowingAndHidingTheGunSwitchesTheSprayMarkerNozzleAndVolumes) {
  Player& p = Spawn();
  p.Init();
  PlayerProbe::ShowGun(p, true);
  ExpectGunShown(p, true);
  p.SpraySound->mute = false;
  ASSERT_TRUE(p.SpraySound->isPlaying());
  // Some spray has to be in the air before hiding, or the check that it survives would prove
  // nothing.
  w.Run(0.5f);
  const int inFlight = p.SprayParticle->particleCount();
  ASSERT_GT(inFlight, 0);

  PlayerProbe::ShowGun(p, false);
  ExpectGunShown(p, false);
  // The spray in the air flies on; the sound plays on until its volume has eased down.
  EXPECT_EQ(p.SprayParticle->particleCount(), inFlight);
  // One frame takes the volume from 1 towards the target 0 by 30 % of the gap, leaving 0.7. The
  // source must keep playing unmuted meanwhile, or the fade would be cut off.
  w.Step();
  EXPECT_GT(p.SprayParticle->particleCount(), 0);
  EXPECT_TRUE(p.SpraySound->isPlaying());
  EXPECT_FALSE(p.SpraySound->mute);
  EXPECT_NEAR(p.SpraySound->volume, 0.7f, 1e-5f) << "the gap closes by 30 % a frame";

  PlayerProbe::ShowGun(p, true);
  ExpectGunShown(p, true);
}

// Each value is first moved away from what Restart should leave, so a field it forgot would show
// up. Position is reset while rotation, the body's constraints and the aim offset are carried
// over.
TEST_F(PlayerTest, RestartPutsTheIdleRunnerAtTheOriginAndKeepsTheAim) {
  Player& p = Spawn();
  p.Init();
  Rigidbody& body = *p.gameObject().GetComponent<Rigidbody>();

  // What a level leaves behind.
  const Quat turned = Quat::Euler({0, 30, 0});
  p.transform().SetPositionAndRotation({0.5f, 0, 120}, turned);
  body.FreezeAll();
  p.SprayPower = 2;
  p.MoveSpeed = 0;  // drowned
  p.Attacking = true;
  PlayerProbe::MidRun(p);
  p.Allys.resize(3);
  p.AllyPos.assign(3, Vec3(1, 0, -2));
  PlayerProbe::ShowGun(p, true);
  p.SpraySound->mute = false;
  // The animator remembers its last trigger, and Init already fired Idle1. Firing Run in between
  // makes the final check prove that Restart fires Idle1 again.
  p.gameObject().GetComponentInChildren<Animator>(true)->SetTrigger("Run");

  p.Restart();
  EXPECT_TRUE(Near(p.transform().position(), Vec3(0, 0, 0)));
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1.
  EXPECT_NEAR(std::fabs(Dot(p.transform().rotation(), turned)), 1.0f, 1e-5f);
  EXPECT_TRUE(body.AllFrozen());
  EXPECT_TRUE(Near(p.shootTarget(), Vec3(2, 0, 10)));
  EXPECT_FLOAT_EQ(p.SprayPower, 1);
  EXPECT_FLOAT_EQ(p.MoveSpeed, 4.5f);
  EXPECT_FLOAT_EQ(p.currentZoom(), 1);
  EXPECT_FALSE(p.Attacking);
  EXPECT_FALSE(p.holdingMouse());
  EXPECT_FALSE(p.isPlaying());
  EXPECT_FALSE(p.winner());
  EXPECT_FALSE(p.castleLifting());
  EXPECT_TRUE(p.Allys.empty());
  EXPECT_TRUE(p.AllyPos.empty());
  ExpectGunShown(p, false);
  // Hiding the gun alone would let the sound fade out over several frames; Restart also mutes it,
  // so the tail of the last level is not heard.
  EXPECT_TRUE(p.SpraySound->mute);
  EXPECT_FLOAT_EQ(p.targetSprayVolume(), 0);
  EXPECT_EQ(Trigger(p), "Idle1");
}

// The gun is tinted through a private copy of its material. Writing to the library's material
// instead would recolour every gun that uses it, which the second runner is here to detect. That
// runner is never initialised, since Init would remove it as a duplicate.
TEST_F(PlayerTest, TheSprayColourReachesTheSprayAndTheGunButNotTheSharedAsset) {
  Player& p = Spawn();
  Player& other = Spawn({4, 0, 0});
  p.Init();
  Renderer& gun = GunRenderer(p);
  const int refreshes = gun.environmentRefreshes();

  p.SprayColor = {1, 0.5f, 0, 1};
  p.SetSprayColor();
  EXPECT_COLOR_EQ(p.SprayParticle->startColor.min, Color(1, 0.5f, 0, 1));
  // The start colour is a range with a minimum and maximum; it must be constant, or particles
  // would vary between two colours.
  EXPECT_TRUE(p.SprayParticle->startColor.IsConstant());
  EXPECT_COLOR_EQ(Shown(gun, "_BaseColor", 1), Color(1, 0.5f, 0, 1));
  // Emission is half the spray colour in each channel, alpha included: (1, 0.5, 0, 1) becomes
  // (0.5, 0.25, 0, 0.5).
  EXPECT_COLOR_EQ(Shown(gun, "_EmissionColor", 1), Color(0.5f, 0.25f, 0, 0.5f));
  EXPECT_EQ(gun.sharedMaterial(1), p.GunMaterial.get());
  EXPECT_GT(gun.environmentRefreshes(), refreshes);
  // Neither the second emitter nor the aim line nor the gun's other material change.
  EXPECT_COLOR_EQ(p.SprayCollisionParticle->startColor.min, Color(0, 1, 0, 1));
  EXPECT_COLOR_EQ(p.ShootLine->color, Color::White());
  EXPECT_FALSE(gun.sharedMaterial(0)->HasProperty("_BaseColor"));

  // The library's material and the other runner's gun keep their colour.
  EXPECT_COLOR_EQ(lib.Find<Material>("Gun")->GetColor("_BaseColor"), Color::White());
  EXPECT_COLOR_EQ(Shown(GunRenderer(other), "_BaseColor", 1), Color::White());

  // A later colour (a gate) lands on the same copy.
  Material* copy = p.GunMaterial.get();
  p.SprayColor = {0, 0.2f, 1, 1};
  p.SetSprayColor();
  EXPECT_EQ(p.GunMaterial.get(), copy);
  EXPECT_COLOR_EQ(Shown(gun, "_BaseColor", 1), Color(0, 0.2f, 1, 1));
  EXPECT_COLOR_EQ(Shown(gun, "_EmissionColor", 1), Color(0, 0.1f, 0.5f, 0.5f));
}

TEST_F(PlayerTest, InitAppliesTheTemplateColour) {
  Player& p = Spawn();
  p.Init();
  EXPECT_COLOR_EQ(Shown(GunRenderer(p), "_BaseColor", 1), Color(0, 0, 1, 1));
  EXPECT_COLOR_EQ(p.SprayParticle->startColor.max, Color(0, 0, 1, 1));
}

TEST_F(PlayerTest, ThePointerIsOverTheUIOnlyOnElementsThatTakeHits) {
  w->screen.width = 540;
  w->screen.height = 960;
  SceneObject& canvas = w->CreateObject("Canvas");
  canvas.AddComponent<Canvas>()->referenceResolution = {540, 960};
  SceneObject& button = w->CreateObject("Button", &canvas.transform());
  auto* rect = button.AddComponent<UIRect>();
  // Anchored and pivoted at the bottom centre of a 540 by 960 screen, 50 up and 200 by 100 in
  // size, the button covers x 170 to 370 and y 50 to 150. The canvas reference matches the screen,
  // so no scaling enters these numbers.
  rect->SetAnchors({0.5f, 0}, {0.5f, 0});
  rect->SetPivot({0.5f, 0});
  rect->SetSizeDelta({200, 100});
  rect->SetAnchoredPosition({0, 50});
  Image& image = *button.AddComponent<Image>();

  // The world is stepped after the pointer moves so that the query sees the new position and any
  // change just made to the button.
  auto over = [&](Vec2 at) {
    w->input.MovePointer(at);
    w.Step();
    return Player::IsClickingUI();
  };
  EXPECT_TRUE(over({270, 100}));
  EXPECT_FALSE(over({270, 600}));
  EXPECT_FALSE(over({50, 100}));
  image.raycastTarget = false;
  EXPECT_FALSE(over({270, 100}));
  image.raycastTarget = true;
  button.SetActive(false);
  EXPECT_FALSE(over({270, 100}));
}

}  // namespace
}  // namespace hue
