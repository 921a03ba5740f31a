// The runner's frame in a small scene of its own: the level controller and the settings,
// a long road on "Grounds", the castle's points where a case needs them. Presses, drags,
// the aim, the spray's emitters, running, the ground under the feet, progress, gates and
// the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundPlayer.h"
#include "camera/CameraView.h"
#include "flow/FinishLine.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game/GameTypes.h"
#include "objects/Castle.h"
#include "objects/ColorGate.h"
#include "painting/PaintManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/core/Layers.h"
#include "platform/core/Sequence.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "player/RunnerTemplate.h"
#include "support/GameLayers.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// Drives a real runner through a small scene and checks what each press, drag and step leaves
// behind. The fixture builds the scene up to the main menu. A test then lays ground, adds whatever
// castle, gate or finish it needs, and presses to start the run. The ground must be there before
// the press, since that press already steps the world once and a runner with nothing under it
// drowns in that step. Table tests call w.Reset() and build again for each case, so one case's
// state doesn't reach the next.
constexpr float kEps = 1e-4f;
constexpr Vec2 kRoad{270, 480};  // the middle of the screen: viewport (0.5, 0.5)

// Takes both values into locals first, so an argument that steps or computes something runs once.
// The checks are non-fatal, so one failure still reports the other axes. An argument holding a
// bare braced list with commas would be split by the preprocessor; write Vec3(...) or put it
// inside parentheses.
#define EXPECT_VEC_NEAR(a, b)      \
  do {                             \
    Vec3 a_ = (a), b_ = (b);       \
    EXPECT_NEAR(a_.x, b_.x, kEps); \
    EXPECT_NEAR(a_.y, b_.y, kEps); \
    EXPECT_NEAR(a_.z, b_.z, kEps); \
  } while (0)

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class PlayerRunTest : public ::testing::Test {
 protected:
  // The library has to be filled, and the component types registered, before Build and MakeCastle
  // parse their templates against them.
  PlayerRunTest() {
    RegisterGameTypes();
    lib.Register<Material>("Gun", std::make_shared<Material>("Lit"));
    lib.Register<Material>("Trim", std::make_shared<Material>("Lit"));
    lib.Register<AudioClip>("spray", std::make_shared<AudioClip>("spray", std::vector<float>(4410, 0.1f)));
  }

  // A flat slab on "Grounds" whose top is at `top`, from z0 to z1.
  SceneObject& Ground(float z0, float z1, float top = 0, float thickness = 0.5f) {
    // The centre sits half a thickness under the top, so the surface stays at `top` whatever the
    // thickness: by default the centre is at -0.25. Ground(-10, 100) is centred at z 45 and is 110
    // long.
    SceneObject& g = w->CreateObject("Road");
    g.layer = GameLayers::kGrounds;
    g.tag = "Ground";
    g.transform().SetPosition({0, top - thickness / 2, (z0 + z1) / 2});
    g.transform().SetLocalScale({6.5f, thickness, z1 - z0});
    g.AddComponent<BoxCollider>();
    return g;
  }
  // A trigger box across the road at z, tagged `tag`.
  SceneObject& Across(const std::string& name, const std::string& tag, float z) {
    SceneObject& o = w->CreateObject(name);
    o.tag = tag;
    o.transform().SetPosition({0, 1, z});
    // The box is 2 high around y 1, so it spans 0 to 2 above a road at height 0. Its near face
    // lies 0.25 before z.
    auto* box = o.AddComponent<BoxCollider>();
    box->size = {6.5f, 2, 0.5f};
    box->isTrigger = true;
    return o;
  }
  // The castle's layout with its root at z: stand point 7 before it, entrance 3 before it.
  Castle& MakeCastle(float z) {
    Template t("test/Castle");
    EXPECT_TRUE(
        test::Ok(t.Parse(std::string(R"({"name": "Castle", "components": [{"type": "Castle"}, {"type": "Animator"}],
      "children": [
        {"name": "Points", "children": [{"name": "Stand", "position": [0, 0, -7]},
          {"name": "CameraTarget", "position": [0, 0, -4]}, {"name": "Unused"},
          {"name": "Entrance", "position": [0, 0, -3]}]},
        {"name": "Lift", "position": [0, 0, -3], "children": [{"name": "Ride", "position": [0, 0.5, 0]}]}]})"),
                         lib)));
    SceneObject* root = test::Must(Instantiate(*w, t, {0, 0, z}, Quat::Identity(), nullptr));
    return *root->GetComponent<Castle>();
  }

  // The scene up to the main menu: the runner waits at the origin for the first press.
  Player& Build() {
    // Set on every call, because the table tests call Build again after w.Reset().
    w->assets = &lib;
    w->screen.width = 540;
    w->screen.height = 960;
    paint = w->CreateObject("PaintManager").AddComponent<PaintManager>();
    SceneObject& sounds = w->CreateObject("SoundPlayer");
    // The pool child is created before the component is added, so it is already in place when
    // SoundPlayer starts up.
    w->CreateObject("Pool", &sounds.transform());
    sounds.AddComponent<SoundPlayer>()->Sound_Drown = std::make_shared<AudioClip>("drown", std::vector<float>(441));
    Template t("test/Runner");
    EXPECT_TRUE(test::Ok(t.Parse(test::RunnerTemplate(), lib)));
    runner = test::Must(Instantiate(*w, t, {}, Quat::Identity(), nullptr))->GetComponent<Player>();
    w->CreateObject("Settings").AddComponent<GameManager>();
    progress = w->CreateObject("Progress").AddComponent<Image>();

    // The level manager goes in last, after the runner, the sounds and the settings. Its awakening
    // is held back until ProgressBar is assigned; added the plain way, it would awake without the
    // bar.
    w->BeginDeferredAwake();
    SceneObject& obj = w->CreateObject("Level");
    lm = obj.AddComponent<LevelManager>();
    lm->ProgressBar = progress;
    w->EndDeferredAwake({&obj});
    lm->StartGame();
    w.Step();
    return *runner;
  }

  // The press is followed by one whole step, so the runner has already moved one frame when this
  // returns. The pointer stays down until Release, and tests drag by moving it in between.
  void Press(Vec2 at = kRoad) {
    w->input.PressPointer(at);
    w.Step();
  }
  void Release() {
    w->input.ReleasePointer();
    w.Step();
  }
  int Started() const {
    int n = 0;
    for (const auto& e : w.analytics.events) n += e.name == "game_started";
    return n;
  }
  Animator& Anim() const { return *runner->gameObject().GetComponentInChildren<Animator>(true); }
  // Counts over the whole history, which shows a trigger fired twice in a row; lastTrigger() alone
  // can't tell that from once.
  int Fired(const std::string& trigger) const {
    int n = 0;
    for (const std::string& t : Anim().triggerHistory()) n += t == trigger;
    return n;
  }
  Vec3 At() const { return runner->transform().position(); }

  test::TestWorld w;
  AssetLibrary lib;
  // Build sets these four pointers anew. After w.Reset() they must not be used until Build has run
  // again.
  PaintManager* paint = nullptr;
  Player* runner = nullptr;
  Image* progress = nullptr;
  LevelManager* lm = nullptr;
};

// The expected sizes follow 0.2 + power / 15 for the larger bound and half of that for the
// smaller: power 0.3 gives 0.22 and 0.11, power 1 gives 4/15 and 2/15.
TEST_F(PlayerRunTest, APressSetsThePowerFloorAndTheSpraySizeAndRateFromIt) {
  struct Case {
    float power, after;
    float sizeMax, sizeMin;
    float rate;
  };
  // 0.8 lies above 0.3 and still drops to 0.3, while 1 and 2 are kept. The press therefore isn't a
  // plain max(power, 0.3), which would leave 0.8 alone.
  const Case cases[] = {
      {0.8f, 0.3f, 0.22f, 0.11f, 104},
      {0, 0.3f, 0.22f, 0.11f, 104},
      {1, 1, 4.0f / 15, 2.0f / 15, 206},
      {2, 2, 1.0f / 3, 1.0f / 6, 353},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("power " + std::to_string(c.power));
    w.Reset();
    Player& p = Build();
    Ground(-10, 100);
    p.SprayPower = c.power;
    Press();
    EXPECT_FLOAT_EQ(p.SprayPower, c.after);
    ParticleEmitter& spray = *p.SprayParticle;
    EXPECT_NEAR(spray.startSize.min, c.sizeMax, 1e-5f);
    EXPECT_NEAR(spray.startSize.max, c.sizeMin, 1e-5f);
    EXPECT_FLOAT_EQ(spray.rateOverTime, c.rate);
    // The visible spray scatters by the power around the exact arc the second emitter flies.
    const MinMax3& v = spray.velocityOverLifetime;
    const MinMax3& exact = p.SprayCollisionParticle->velocityOverLifetime;
    // Only a constant range lets its min stand for the arc's exact velocity, so this must hold
    // before the min is used as the centre below.
    EXPECT_TRUE(exact.x.IsConstant() && exact.y.IsConstant() && exact.z.IsConstant());
    for (auto [axis, centre] : {std::pair{v.x, exact.x.min}, {v.y, exact.y.min}, {v.z, exact.z.min}}) {
      EXPECT_NEAR(axis.min, centre - c.after, 1e-4f);
      EXPECT_NEAR(axis.max, centre + c.after, 1e-4f);
    }
    // A second press keeps the power it has.
    Release();
    Press();
    EXPECT_FLOAT_EQ(p.SprayPower, c.after);
  }
}

TEST_F(PlayerRunTest, EveryPressReportsTheStartButOnlyTheFirstRefreshesTheRoads) {
  Player& p = Build();
  Ground(-10, 100);
  w.Run(0.5f);  // the level build's own refresh is over
  Scheduler& s = w->System<Scheduler>();
  // The baseline of waiting calls. The press adds one, and the half second run after it outlasts
  // the 0.2 s delay, so the count must come back to this number.
  const size_t idle = s.count();
  Press();
  EXPECT_TRUE(p.isPlaying());
  EXPECT_EQ(s.count(), idle + 1) << "the road refresh waits its 0.2 s";
  // Fatal on purpose: the next line reads back() of the event list, which is undefined when the
  // list is empty.
  ASSERT_EQ(Started(), 1);
  EXPECT_EQ(w.analytics.events.back().params["level"], "1");
  EXPECT_EQ(Anim().lastTrigger(), "Run");
  EXPECT_TRUE(p.SprayParticle->isEmitting());
  w.Run(0.5f);
  Release();
  EXPECT_EQ(s.count(), idle);
  EXPECT_TRUE(p.SprayParticle->isEmitting()) << "a release keeps the spray on";
  Press();
  EXPECT_EQ(s.count(), idle) << "no refresh in the middle of a run";
  EXPECT_EQ(Started(), 2);
}

TEST_F(PlayerRunTest, APressOverTheUIStartsNothingAndKeepsTheDragReference) {
  Player& p = Build();
  Ground(-10, 100);
  SceneObject& canvas = w->CreateObject("Canvas");
  // The reference resolution equals the screen size, so canvas units are pixels. Anchored and
  // pivoted at the lower left corner, the button covers (20, 20) to (140, 120), and (60, 60) lies
  // inside it.
  canvas.AddComponent<Canvas>()->referenceResolution = {540, 960};
  SceneObject& button = w->CreateObject("Button", &canvas.transform());
  auto* rect = button.AddComponent<UIRect>();
  rect->SetAnchors({0, 0}, {0, 0});
  rect->SetPivot({0, 0});
  rect->SetSizeDelta({120, 100});
  rect->SetAnchoredPosition({20, 20});
  button.AddComponent<Image>();
  const Vec2 onButton{60, 60};

  Press(onButton);
  Release();
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(Started(), 0);

  // A proper press and drag first, so the aim and both drag references hold values that differ
  // from the set-up ones. An unwanted reset would then show.
  Press();
  w->input.MovePointer({kRoad.x + 54, kRoad.y});
  w.Step();
  Release();
  const Vec3 aim = p.shootTarget(), mouse = PlayerProbe::MouseStart(p), start = PlayerProbe::ShootStart(p);
  Press(onButton);
  // Had this press been taken as a drag, 200 of 540 pixels would have moved the aim about 4.8 to
  // the right before the clamp.
  w->input.MovePointer({onButton.x + 200, onButton.y});
  w.Step();
  EXPECT_EQ(Started(), 1);
  EXPECT_FALSE(p.holdingMouse());
  EXPECT_VEC_NEAR(p.shootTarget(), aim);
  EXPECT_VEC_NEAR(PlayerProbe::MouseStart(p), mouse);
  EXPECT_VEC_NEAR(PlayerProbe::ShootStart(p), start);
}

// The drag is a tenth of the screen each way. A full width is worth 13 units and a full height
// 52.5, so the aim goes 1.3 right and 5.25 ahead: 3 + 5.25 = 8.25. The press alone already shows
// the aim at 6, yet the drag still counts from the unclamped 3; counted from 6 it would end at
// 11.25.
TEST_F(PlayerRunTest, AfterAReleaseTheRunAndSprayGoOnAndTheNextPressAimsOnFromThere) {
  Player& p = Build();
  Ground(-10, 300);
  Press();
  w->input.MovePointer({kRoad.x + 54, kRoad.y + 96});
  w.Step();
  Release();
  const Vec3 aim = p.shootTarget();
  EXPECT_VEC_NEAR(aim, Vec3(1.3f, 0, 8.25f));  // from the set-up aim 3 ahead
  const float z = At().z;
  w.Run(1);
  EXPECT_NEAR(At().z - z, 4.5f, 1e-3f);
  EXPECT_TRUE(p.SprayParticle->isEmitting());
  EXPECT_VEC_NEAR(p.shootTarget(), aim);
  // A new press somewhere else: the drag starts again from the aim as it was.
  Press({100, 200});
  EXPECT_VEC_NEAR(p.shootTarget(), aim);
  // Again 54 pixels right, hence 1.3. Only the distance from the new press point counts, so
  // pressing far to the left makes no jump.
  w->input.MovePointer({154, 200});
  w.Step();
  EXPECT_VEC_NEAR(p.shootTarget(), aim + Vec3(1.3f, 0, 0));
}

TEST_F(PlayerRunTest, TheSpraySoundAndTheCameraZoomEaseTowardTheirTargets) {
  Player& p = Build();
  Ground(-10, 300);
  p.SpraySound->volume = 0;
  Press();
  EXPECT_FALSE(p.SpraySound->mute) << "sound is on in the record";
  // Each step covers 0.3 of what is left to the full volume of 1: 0 becomes 0.3, then 0.3 + 0.3 *
  // 0.7 = 0.51.
  EXPECT_NEAR(p.SpraySound->volume, 0.3f, 1e-6f);
  w.Step();
  EXPECT_NEAR(p.SpraySound->volume, 0.51f, 1e-6f);

  PlayerProbe::Zoom(p, 1.4f);
  p.OnGameCameraView->Zoom = 1;
  w.Step();
  // Read after the step, so it is the smoothed frame time that step used. The zoom covers this
  // share of the 0.4 between 1 and 1.4.
  const float k = 2 * w->time.smoothDeltaTime;
  EXPECT_NEAR(p.OnGameCameraView->Zoom, 1 + 0.4f * k, 1e-6f);
  // At a rate of 2 per second, five seconds leave about 0.4 * e^-10 of the gap, far inside the
  // tolerance.
  w.Run(5);
  EXPECT_NEAR(p.OnGameCameraView->Zoom, 1.4f, 1e-3f);
}

TEST_F(PlayerRunTest, DraggingMovesTheAimWithinTheRunsLimits) {
  Player& p = Build();
  Ground(-10, 100);
  // A press with no drag pulls the set-up aim 3 ahead out to the run's 6.
  Press();
  EXPECT_VEC_NEAR(p.shootTarget(), Vec3(0, 0, 6));
  Release();

  // Placed while the pointer is up, so the next press takes it as the reference. From 10 ahead,
  // both the near limit of 6 and the far one of 18 can be reached.
  PlayerProbe::Aim(p, {0, 0, 10});
  Press();
  // `to` is an absolute pointer position. All cases belong to one held press, so each is measured
  // from kRoad and not from the case before. The clamp works on the result and leaves the
  // reference alone: after the first case ends at 5.5, the second still gives -1.3.
  struct Case {
    Vec2 to;
    Vec3 aim;
  };
  const Case cases[] = {
      {{kRoad.x + 270, kRoad.y}, {5.5f, 0, 10}},        // half the width right: 6.5, clamped
      {{kRoad.x - 54, kRoad.y}, {-1.3f, 0, 10}},        // a tenth of the width left
      {{kRoad.x, kRoad.y - 192}, {0, 0, 6}},            // a fifth of the height down: 10 - 10.5, clamped
      {{kRoad.x, kRoad.y + 48}, {0, 0, 12.625f}},       // a twentieth up
      {{kRoad.x - 540, kRoad.y + 960}, {-5.5f, 0, 18}}  // far up and left
  };
  for (const Case& c : cases) {
    w->input.MovePointer(c.to);
    w.Step();
    EXPECT_VEC_NEAR(p.shootTarget(), c.aim);
    // The marker lies on the ground at the aim, wherever the runner is.
    EXPECT_VEC_NEAR(p.ShootTargetBall->transform().position(), At() + c.aim);
  }
}

TEST_F(PlayerRunTest, TheAimLineAndHitVolumesFollowTheArcFromTheNozzleToTheMarker) {
  Player& p = Build();
  Ground(-10, 100);
  Press();
  p.MoveSpeed = 0;  // the marker is placed again after the run's step
  w->input.MovePointer({kRoad.x + 60, kRoad.y + 30});
  w.Step();
  const Vec3 nozzle = p.ShootPoint->transform().position();
  const Vec3 marker = p.ShootTargetBall->transform().position();
  const LineRenderer& line = *p.ShootLine;
  // 31 points make 30 segments, with the nozzle at index 0 and the marker at index 30. Fatal,
  // because both indices are read next.
  ASSERT_EQ(line.positionCount(), 31);
  EXPECT_VEC_NEAR(line.GetPosition(0), nozzle);
  EXPECT_VEC_NEAR(line.GetPosition(30), marker);
  const Vec3 v = p.ShootData.Velocity, g = w->gravity;
  const float T = p.ShootData.Time;
  Transform& hits = p.ShootColliders->transform();
  // Children 1 to 9 sit at tenths of the flight time, not of the distance; child 5 is where a drop
  // would be halfway through its flight.
  for (int i = 1; i <= 9; ++i) {
    float t = T * static_cast<float>(i) / 10;
    EXPECT_VEC_NEAR(hits.GetChild(i)->position(), nozzle + v * t + g * (t * t / 2));
  }
  // The arc tops out 1 above the marker, and at least half a unit above the nozzle.
  const float apex = nozzle.y + v.y * v.y / (-2 * g.y);
  EXPECT_NEAR(apex, std::max(marker.y + 1, nozzle.y + 0.5f), 1e-3f);
  // The gun looks 3 above the marker.
  const Vec3 gun = p.Gun->transform().position();
  EXPECT_VEC_NEAR(p.Gun->transform().rotation() * Vec3::Forward(), (marker + Vec3{0, 3, 0} - gun).Normalized());
  // The spray lives a little longer than its lowest arc takes, so it reaches the ground.
  const ShootData low = Shooter::GetShootData(nozzle, marker, g.y, -1, 1);
  // The accepted span is 1.2 to 1.4 times the flight time, so an arc of 1 s allows lifetimes from
  // 1.2 to 1.4 s.
  EXPECT_GE(p.SprayParticle->startLifetime.min, low.Time * 1.2f - 1e-4f);
  EXPECT_LE(p.SprayParticle->startLifetime.min, low.Time * 1.4f + 1e-4f);
  EXPECT_VEC_NEAR(
      Vec3(p.SprayCollisionParticle->velocityOverLifetime.x.min, p.SprayCollisionParticle->velocityOverLifetime.y.min,
           p.SprayCollisionParticle->velocityOverLifetime.z.min),
      low.Velocity);
}

// Two separate ways to lose the downward pull. Switching off the particles' own gravity freezes
// only the two emitters, because the aim line is solved with the world's gravity. Turning the
// world's gravity upward freezes the line as well.
TEST_F(PlayerRunTest, AGravityThatIsNotDownwardKeepsTheLastGoodArc) {
  Player& p = Build();
  Ground(-10, 100);
  Press();
  const MinMax3 spray = p.SprayParticle->velocityOverLifetime;
  const MinMax3 exact = p.SprayCollisionParticle->velocityOverLifetime;
  const MinMax life = p.SprayParticle->startLifetime;
  const ShootData arc = p.ShootData;

  p.SprayParticle->gravityModifier = 0;
  w->input.MovePointer({kRoad.x + 60, kRoad.y + 60});
  w.Step();
  EXPECT_EQ(p.SprayParticle->velocityOverLifetime, spray);
  EXPECT_EQ(p.SprayCollisionParticle->velocityOverLifetime, exact);
  EXPECT_EQ(p.SprayParticle->startLifetime, life);
  EXPECT_NE(p.ShootData.Velocity, arc.Velocity) << "the aim line still follows under the world's gravity";

  // The modifier goes back to 1 so that the world's gravity is the only thing left out of order.
  p.SprayParticle->gravityModifier = 1;
  w->gravity = {0, 9.81f, 0};
  // Taken after the first drag, since the aim line moved on during it. The spray is still compared
  // with the copy from before, because neither part may change it.
  const ShootData last = p.ShootData;
  w->input.MovePointer({kRoad.x - 60, kRoad.y + 90});
  w.Step();
  EXPECT_EQ(p.ShootData.Velocity, last.Velocity);
  EXPECT_EQ(p.ShootData.Time, last.Time);
  EXPECT_EQ(p.SprayParticle->velocityOverLifetime, spray);
  // Solving a fall under upward gravity can take the root of a negative number. The resulting NaN
  // would show up here in the drawn points and the hit volumes.
  for (int i = 0; i < p.ShootLine->positionCount(); ++i) EXPECT_TRUE(Finite(p.ShootLine->GetPosition(i))) << i;
  for (Transform* hit : p.ShootColliders->transform().children()) EXPECT_TRUE(Finite(hit->position()));
}

// The runner stands at height 0, so the ray covers 0.25 down to -2.75: tops at 0.2 and -2.7 are
// found, 0.3 and -2.8 are not.
TEST_F(PlayerRunTest, TheGroundRayReachesFromAQuarterAboveToTwoAndThreeQuartersBelow) {
  struct Case {
    float top;
    bool ground;
  };
  // Thin slabs, so only their height decides.
  const Case cases[] = {{0, true}, {-2.7f, true}, {-2.8f, false}, {0.2f, true}, {0.3f, false}, {-10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ground top at " + std::to_string(c.top));
    w.Reset();
    Player& p = Build();
    SceneObject& g = Ground(-10, 100, c.top, 0.02f);
    Press();
    EXPECT_EQ(p.isPlaying(), c.ground);
    // A missing ground costs the level within the very step of the press; there is no grace
    // period.
    EXPECT_EQ(lm->LevelEnded, !c.ground);
    EXPECT_EQ(lm->gameOverShowing(), !c.ground);
    // Only "Grounds" counts.
    if (c.ground) {
      // The slab keeps its collider, its place and its "Ground" tag, so the layer alone makes the
      // difference.
      g.layer = Layers::kDefault;
      w.Step();
      EXPECT_FALSE(p.isPlaying());
    }
  }
}

// The road ends at z 3, which a runner at 4.5 per second reaches after about 0.67 s, well within
// the one second run.
TEST_F(PlayerRunTest, DrowningStopsTheRunnerForGoodAndLosesTheLevel) {
  Player& p = Build();
  Ground(-10, 3);
  Press();
  ASSERT_TRUE(p.isPlaying());
  w.Run(1);
  EXPECT_FALSE(p.isPlaying());
  const Vec3 fell = At();
  EXPECT_NEAR(fell.z, 3, 0.1f);
  EXPECT_EQ(Anim().lastTrigger(), "JumpDead");
  EXPECT_FALSE(p.SprayParticle->isEmitting());
  EXPECT_FALSE(p.ShootTargetBall->activeSelf());
  EXPECT_TRUE(p.gameObject().GetComponent<Rigidbody>()->AllFrozen());
  EXPECT_FLOAT_EQ(p.MoveSpeed, 0);
  bool drowned = false;
  // The sound is recognised by its clip on one of the pooled sources, so it doesn't matter which
  // source was used.
  for (Transform* s : SoundPlayer::Main->pool()->children())
    drowned |= s->gameObject().GetComponent<AudioSource>()->clip == SoundPlayer::Main->Sound_Drown;
  EXPECT_TRUE(drowned);
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_TRUE(lm->gameOverShowing());
  // The runner still hangs over nothing for these two seconds. An unchanged position and a single
  // "JumpDead" show that the fall isn't handled again each frame.
  w.Run(2);
  EXPECT_EQ(At(), fell);
  EXPECT_EQ(Fired("JumpDead"), 1);
}

TEST_F(PlayerRunTest, DrowningAfterTheLevelIsLostEndsNoSecondTime) {
  Player& p = Build();
  Ground(-10, 20);
  MakeCastle(40);
  Across("Finish", "FinishLine", 5);
  Press();
  // Lost at the finish with no crowd; the walk to the stand point then leaves the road
  // after the loss menu is up.
  for (int i = 0; i < 600 && p.isPlaying(); ++i) w.Step();
  ASSERT_FALSE(p.isPlaying());
  EXPECT_TRUE(p.Attacking);
  // Looser than in the plain drowning test, because the war walk is twice as fast and overshoots
  // the edge by more in one frame.
  EXPECT_NEAR(At().z, 20, 0.2f);
  EXPECT_FALSE(lm->gameOverShowing()) << "the first loss sequence is over";
  EXPECT_EQ(Anim().lastTrigger(), "JumpDead");
  // Gives a second loss time to be reported before the events are counted.
  w.Run(3);
  int finished = 0;
  for (const auto& e : w.analytics.events) finished += e.name == "game_finished";
  EXPECT_EQ(finished, 1);
}

TEST_F(PlayerRunTest, ProgressIsTheRunnersShareOfTheWayToTheStandPoint) {
  struct Case {
    const char* what;
    bool castle;
    float castleZ;  // the stand point lies 7 before it
    float expected;
  };
  // 50 of 200 gives 0.25. A stand point at 0 would mean dividing by zero, and without a castle
  // there is no goal to measure against; in both cases the bar keeps the 0.7 it was given
  // beforehand.
  const Case cases[] = {
      {"stand point at 200", true, 207, 0.25f},
      {"stand point at 0", true, 7, 0.7f},
      {"no castle", false, 0, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.Reset();
    Player& p = Build();
    Ground(-10, 300);
    if (c.castle) MakeCastle(c.castleZ);
    progress->fillAmount = 0.7f;
    Press();
    // Without speed the step leaves the runner at exactly 50, so the share can be compared
    // closely.
    p.MoveSpeed = 0;
    p.transform().SetPosition({0, 0, 50});
    w.Step();
    EXPECT_FLOAT_EQ(progress->fillAmount, c.expected);
  }
}

TEST_F(PlayerRunTest, RunningAndTheWarWalkGoAlongZAndNeverPastTheGoal) {
  Player& p = Build();
  Ground(-10, 300);
  MakeCastle(57);  // stand point at 50
  Across("Finish", "FinishLine", 20);
  Press();
  p.MoveSpeed = 5;
  const float z0 = At().z;
  w.Run(2);
  EXPECT_NEAR(At().z - z0, 10, 1e-3f);
  ASSERT_TRUE(p.isPlaying());
  while (!p.Attacking) w.Step();
  // The war begins around z 20, and 20 more ends near 40. That is short of the stand point at 50,
  // so the stop there doesn't distort the measured speed.
  const float z1 = At().z;
  w.Run(2);
  EXPECT_NEAR(At().z - z1, 20, 1e-3f) << "twice as fast to the castle";
  // The bar is full once the war is on. The share of the way alone would be about 0.8 here.
  EXPECT_FLOAT_EQ(progress->fillAmount, 1);

  // One long frame would carry the runner 50 on: it stops at the stand point.
  const int idle = Fired("Idle1");
  // Steps the scene itself with one frame of five seconds. At 10 per second the runner would land
  // near 90, so the stop must limit the move and not merely notice the arrival afterwards.
  w->Step(5);
  EXPECT_NEAR(At().z, 50, 1e-4f);
  EXPECT_EQ(Anim().lastTrigger(), "Idle1");
  w->Step(5);
  w.Run(1);
  EXPECT_NEAR(At().z, 50, 1e-4f);
  EXPECT_EQ(Fired("Idle1"), idle + 1) << "once, on arrival";
}

// Reaching the finish sets Attacking in both rounds. With the outcome already decided, the war
// still starts, but neither the loss menu nor "Defeat" follows.
TEST_F(PlayerRunTest, TheFinishStartsTheWarOnceAndLosesAtOnceWithNoCrowd) {
  for (bool decided : {false, true}) {
    SCOPED_TRACE(decided ? "outcome already decided" : "no crowd");
    w.Reset();
    Player& p = Build();
    Ground(-10, 300);
    Castle& castle = MakeCastle(40);
    Across("Finish", "FinishLine", 5);
    Press();
    lm->LevelEnded = decided;
    // The lambda puts the bounded loop inside one fatal check, so a runner that never reaches the
    // finish ends the test here.
    ASSERT_TRUE([&] {
      for (int i = 0; i < 200 && !p.Attacking; ++i) w.Step();
      return p.Attacking;
    }());
    EXPECT_EQ(PlayerProbe::CastlePos(p), castle.RidePoint());
    w.Run(0.5f);  // still in the finish's volume for a while
    EXPECT_EQ(lm->gameOverShowing(), !decided);
    EXPECT_EQ(Fired("Defeat"), decided ? 0 : 1);
    EXPECT_TRUE(lm->LevelEnded);
    // The war phase takes no presses.
    const int started = Started();
    Release();
    Press();
    EXPECT_EQ(Started(), started);
  }
}

// The aim is 6 ahead, so the arc meets the line when the runner is only at about z 10, and the war
// has to wait for the runner itself.
TEST_F(PlayerRunTest, TheSprayStopsAtTheFinishLineWhileThePointerIsHeld) {
  Player& p = Build();
  Ground(-10, 300);
  Across("Finish", "FinishLine", 16).AddComponent<FinishLine>();
  Press();
  for (int i = 0; i < 300 && p.SprayParticle->isEmitting(); ++i) w.Step();
  EXPECT_FALSE(p.SprayParticle->isEmitting());
  EXPECT_FALSE(p.SprayCollisionParticle->isEmitting());
  // The input still reports the pointer as held while the runner has dropped its own holding flag.
  // The two are separate, which is why it takes a new press to spray again.
  EXPECT_TRUE(w->input.PointerHeld());
  EXPECT_FALSE(p.holdingMouse());
  EXPECT_FALSE(p.ShootTargetBall->activeSelf());
  EXPECT_FLOAT_EQ(p.targetSprayVolume(), 0);
  EXPECT_LT(At().z, 16 - 4) << "the arc gets there first";
  EXPECT_FALSE(p.Attacking);
  // Until the runner itself is there, a new press brings the gun back.
  Release();
  Press();
  EXPECT_TRUE(p.SprayParticle->isEmitting());
  EXPECT_TRUE(p.holdingMouse());
}

// At 4.5 per second the runner is near z 1.4 after 0.3 s and past the gate at 3 after a full
// second. The aim lies beyond the gate from the start, so the unchanged colour at 0.3 s shows that
// aiming through it isn't enough.
TEST_F(PlayerRunTest, AGateRecoloursTheSprayAndTheGun) {
  Player& p = Build();
  Ground(-10, 300);
  SceneObject& gate = Across("Gate", "ColorGate", 3);
  gate.AddComponent<ColorGate>()->GateColor = {1, 0, 1, 1};
  Press();
  w.Run(0.3f);
  EXPECT_NE(p.SprayColor, Color(1, 0, 1, 1));
  w.Run(0.7f);
  EXPECT_EQ(p.SprayColor, Color(1, 0, 1, 1));
  EXPECT_EQ(p.SprayParticle->startColor.min, Color(1, 0, 1, 1));
  EXPECT_EQ(p.GunMaterial->GetColor("_BaseColor"), Color(1, 0, 1, 1));
}

}  // namespace
}  // namespace hue
