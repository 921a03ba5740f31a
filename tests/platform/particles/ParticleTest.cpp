/*
 * Checks how a particle emitter gives birth to particles, moves them, ends them and reports what
 * they hit. Each test sets fields on an emitter in a small test world, steps the world by frames
 * of 1/60 s, and compares the particles with values worked out by hand. Because emission happens
 * while the world steps, fields set after the emitter is added still count. The collision tests
 * add slabs and a component that fetches the hit events from inside its callback. Others read
 * fields from JSON through the type registry and compare runs that share a seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

constexpr int kFloor = 8;  // a layer of our own: collisions need only its number

// Reading a field requires a context for looking up objects and assets. The fields read here are
// plain values, so this one finds nothing.
struct NoContext : LoadContext {
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index, std::string_view, std::string_view) override {
    return Error{"no assets here"};
  }
};

class ParticleTest : public ::testing::Test {
 protected:
  test::TestWorld w;
  // A quiet emitter: long-lived particles, no rate, nothing moving them.
  ParticleEmitter* MakeEmitter(Vec3 pos = {}) {
    SceneObject& o = w->CreateObject("fx");
    o.transform().SetPosition(pos);
    auto* e = o.AddComponent<ParticleEmitter>();
    e->rateOverTime = 0;
    // Far longer than the few seconds a test runs, so no particle dies unless a test shortens
    // this.
    e->startLifetime = 100;
    return e;
  }
  // Reads one field from JSON text, the way templates set it. An empty string means success, and
  // anything else is the error message.
  std::string Read(ParticleEmitter& e, const char* field, const char* json) {
    NoContext ctx;
    const FieldInfo* f = TypeRegistry::Global().Find("ParticleEmitter")->FindField(field);
    EXPECT_NE(f, nullptr) << field;
    // EXPECT_NE reports but does not stop, and gtest's ASSERT macros need a function that returns
    // void. The early return keeps the null pointer from being used.
    if (!f) return "no field";
    Status read = f->read(e, Json::parse(json), ctx);
    return read ? std::string() : read.error().message;
  }
};

TEST_F(ParticleTest, EmitsAtTheRateOverTime) {
  struct Case {
    float rate, seconds;
    int expected;
  };
  // Rates that are no multiple of 60 show that fractions carry over between frames: 104 a second
  // is 1.73 a frame, and dropping the rest would give 60. At 0.5 a second, a birth takes 120
  // frames to build up.
  for (Case c : {Case{10, 1, 10}, Case{104, 1, 104}, Case{353, 2, 706}, Case{0.5f, 4, 2}, Case{0, 1, 0}}) {
    w.Reset();
    ParticleEmitter* e = MakeEmitter();
    e->rateOverTime = c.rate;
    w.Run(c.seconds);
    // Rounding may move a birth across the last frame's edge, hence the tolerance of one.
    EXPECT_NEAR(e->particleCount(), c.expected, 1) << "rate " << c.rate;
  }
}

TEST_F(ParticleTest, ParticlesBornWithinAFrameSpreadAlongTheirPath) {
  ParticleEmitter* e = MakeEmitter();
  e->rateOverTime = 600;  // 10 a frame
  e->velocityOverLifetime = MinMax3(Vec3{0, 0, 6});
  w.Step();
  ASSERT_EQ(e->particleCount(), 10);
  std::vector<float> z;
  for (auto& p : e->particles()) z.push_back(p.position.z);
  std::sort(z.begin(), z.end());
  // Born 1/600 s apart, so 0.01 apart; the first one moved almost the whole frame.
  for (size_t i = 1; i < z.size(); ++i) EXPECT_NEAR(z[i] - z[i - 1], 0.01f, 1e-4f);
  // The first birth comes one interval, 1/600 s, into the frame. That leaves 9/600 s of flight at
  // speed 6, which is 0.09.
  EXPECT_NEAR(z.back(), 0.1f - 0.01f, 1e-4f);
}

TEST_F(ParticleTest, StopEndsEmissionButParticlesFlyOn) {
  ParticleEmitter* e = MakeEmitter();
  e->rateOverTime = 60;
  e->velocityOverLifetime = MinMax3(Vec3{0, 1, 0});
  EXPECT_TRUE(e->isPlaying());
  w.Run(0.5f);
  int n = e->particleCount();
  EXPECT_NEAR(n, 30, 1);
  // No particle dies in this test, so index 0 is still the same particle when its height is
  // compared after the stop.
  float y = e->particles()[0].position.y;
  e->Stop();
  EXPECT_FALSE(e->isPlaying());
  EXPECT_FALSE(e->isEmitting());
  w.Run(0.5f);
  EXPECT_EQ(e->particleCount(), n);
  EXPECT_NEAR(e->particles()[0].position.y, y + 0.5f, 1e-3f);
  EXPECT_TRUE(e->IsAlive());
  // Playing again starts a fresh emission.
  e->Play();
  w.Run(0.5f);
  // The new emission adds its 30 to the particles still in flight, so Play does not clear the old
  // ones.
  EXPECT_NEAR(e->particleCount(), n + 30, 1);
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
  ParticleEmitter* e = MakeEmitter();
  e->startLifetime = 0.25f;
  e->Emit(3);
  w.Step(14);  // 0.233 s
  EXPECT_EQ(e->particleCount(), 3);
  w.Step(2);  // 0.267 s
  EXPECT_EQ(e->particleCount(), 0);

  // A steady stream keeps lifetime × rate alive, none older than the lifetime.
  e->startLifetime = 0.5f;
  e->rateOverTime = 100;
  // Four lifetimes are enough to reach the steady state: 0.5 s * 100 a second = 50 alive.
  w.Run(2);
  EXPECT_NEAR(e->particleCount(), 50, 2);
  for (auto& p : e->particles()) EXPECT_LT(p.age, 0.5f);
}

TEST_F(ParticleTest, UnusableLifetimesEmitNothing) {
  // A spray solved under no gravity has non-number lifetimes: nothing piles up.
  for (float life : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    w.Reset();
    ParticleEmitter* e = MakeEmitter();
    e->rateOverTime = 100;
    e->startLifetime = life;
    w.Run(1);
    EXPECT_EQ(e->particleCount(), 0) << life;
  }
}

TEST_F(ParticleTest, FollowsTheArcUnderScaledGravity) {
  const Vec3 p0{1, 2, 3}, v{1, 6, 2};
  ParticleEmitter* e = MakeEmitter(p0);
  e->gravityModifier = 1.5f;
  e->velocityOverLifetime = MinMax3(v);
  e->Emit(1);
  const Vec3 g = w->gravity * 1.5f;
  for (int frame = 1; frame <= 60; ++frame) {
    w.Step();
    float t = frame * test::TestWorld::kDt;
    // The exact arc, checked in each frame. Adding velocity times dt once a frame would drift from
    // it by g * t * dt / 2, so the emitter has to follow the closed formula or an equal one.
    Vec3 expected = p0 + v * t + g * (0.5f * t * t);
    Vec3 got = e->particles()[0].position;
    ASSERT_NEAR(got.x, expected.x, 1e-4f) << frame;
    ASSERT_NEAR(got.y, expected.y, 1e-4f) << frame;
    ASSERT_NEAR(got.z, expected.z, 1e-4f) << frame;
  }
  Vec3 vel = e->VelocityOf(e->particles()[0]);
  // Sixty frames make one second, so the velocity has gained g once.
  EXPECT_NEAR(vel.y, v.y + g.y * 1.0f, 1e-4f);

  // No gravity factor: a straight line; start speed goes along the emitter's forward.
  w.Reset();
  ParticleEmitter* s = MakeEmitter();
  s->transform().SetEulerAngles({0, 90, 0});  // forward is +x
  // Speed 3 for one second along the turned forward direction gives x = 3. With no gravity factor
  // the height stays at 0.
  s->startSpeed = 3;
  s->Emit(1);
  w.Run(1);
  EXPECT_NEAR(s->particles()[0].position.x, 3, 1e-3f);
  EXPECT_NEAR(s->particles()[0].position.y, 0, 1e-5f);
}

TEST_F(ParticleTest, VelocityOverLifetimePicksBetweenTheConstantsPerAxis) {
  ParticleEmitter* e = MakeEmitter();
  // Either constant may be the larger one.
  e->velocityOverLifetime = MinMax3(MinMax(2, 4), MinMax(3, -3), MinMax(1));
  // With 400 even picks, the chance that none falls in the lowest 5% of the range, 2 to 2.1, is
  // about one in a billion. The bounds on the spread below rely on that.
  e->Emit(400);
  // Starts beyond any possible pick, so the first particle replaces both corners.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (auto& p : e->particles()) {
    Vec3 v = e->VelocityOf(p);
    lo = Min(lo, v);
    hi = Max(hi, v);
  }
  EXPECT_GE(lo.x, 2.0f);
  EXPECT_LE(hi.x, 4.0f);
  EXPECT_GE(lo.y, -3.0f);
  EXPECT_LE(hi.y, 3.0f);
  EXPECT_EQ(lo.z, 1.0f);
  EXPECT_EQ(hi.z, 1.0f);
  // The picks spread over the whole range.
  EXPECT_LT(lo.x, 2.1f);
  EXPECT_GT(hi.x, 3.9f);
  EXPECT_LT(lo.y, -2.8f);
  EXPECT_GT(hi.y, 2.8f);

  // A new setting steers particles already in flight, each keeping its pick.
  const Particle& p = e->particles()[0];
  // Works back to the particle's pick as a fraction of the range. A speed of 2.5 in 2 to 4 is
  // 0.25, which in the new range of 10 to 20 must read 12.5. The particle therefore keeps the
  // fraction, not the speed.
  float t = (e->VelocityOf(p).x - 2.0f) / 2.0f;
  e->velocityOverLifetime.x = MinMax(10, 20);
  EXPECT_NEAR(e->VelocityOf(p).x, 10.0f + 10.0f * t, 1e-4f);
}

TEST_F(ParticleTest, StartValuesArePickedPerParticle) {
  ParticleEmitter* e = MakeEmitter();
  // Given in reverse on purpose: the checks below still expect sizes from 0.1 to 0.2.
  e->startSize = MinMax(0.2f, 0.1f);
  e->startLifetime = MinMax(50, 60);
  e->startColor = MinMaxColor(Color(1, 0, 0), Color(0, 0, 1));
  e->Emit(200);
  bool sizesDiffer = false;
  for (auto& p : e->particles()) {
    EXPECT_GE(p.size, 0.1f);
    EXPECT_LE(p.size, 0.2f);
    EXPECT_GE(p.lifetime, 50.0f);
    EXPECT_LE(p.lifetime, 60.0f);
    // One fraction t mixes the whole colour, so red is 1 - t and blue is t. Picking each channel
    // separately would break the sum.
    EXPECT_NEAR(p.color.r + p.color.b, 1.0f, 1e-5f);
    sizesDiffer |= p.size != e->particles()[0].size;
  }
  EXPECT_TRUE(sizesDiffer);
  // A constant colour set later colours only the particles born after it.
  e->startColor = MinMaxColor(Color(0, 1, 0));
  e->Emit(1);
  // New particles go to the end of the list, so the last one is the green one and the first is
  // from the earlier 200.
  EXPECT_EQ(e->particles().back().color, Color(0, 1, 0));
  EXPECT_NE(e->particles().front().color, Color(0, 1, 0));
}

TEST_F(ParticleTest, MaxParticlesCapsTheCount) {
  ParticleEmitter* e = MakeEmitter();
  e->maxParticles = 50;
  e->rateOverTime = 1000;
  w.Run(1);
  EXPECT_EQ(e->particleCount(), 50);
  // A direct Emit obeys the cap just as the rate does, and adds nothing when the emitter is full.
  e->Emit(10);
  EXPECT_EQ(e->particleCount(), 50);
  // A huge step is bounded by the cap too.
  e->Clear();
  // Outlasts the 1000 s step, so the count shows the cap at work and not particles dying of age.
  e->startLifetime = 1e6f;
  // Asks for 1e33 births in one step, more than any integer type holds. The number has to be
  // limited before it is converted or looped over.
  e->rateOverTime = 1e30f;
  w->Step(1000.0f);
  EXPECT_EQ(e->particleCount(), 50);
}

TEST_F(ParticleTest, BurstPlaysOnSpawnAndRemovesItsObjectWhenDone) {
  ParticleEmitter* e = MakeEmitter({0, 1, 0});
  e->looping = false;
  e->duration = 0.1f;
  e->burst = 8;
  e->startLifetime = 0.3f;
  e->destroyWhenDone = true;
  e->startColor = MinMaxColor(Color(1, 0, 1));  // set after spawning, still colours the burst
  // The emitter goes away with its object, so the end can be checked only through a handle, not
  // through e.
  ObjectHandle obj = &e->gameObject();
  w.Step();
  ASSERT_EQ(e->particleCount(), 8);
  EXPECT_EQ(e->particles()[0].color, Color(1, 0, 1));
  // Six frames in all, which is the whole 0.1 s duration. Emission is over, while the particles
  // have about 0.2 s left to live.
  w.Step(5);
  EXPECT_FALSE(e->isEmitting());
  EXPECT_TRUE(e->isPlaying());  // its particles still show
  EXPECT_TRUE(obj);
  w.Run(0.3f);
  EXPECT_FALSE(obj);
}

TEST_F(ParticleTest, LoopingEmitterRepeatsItsBurstEachCycle) {
  ParticleEmitter* e = MakeEmitter();
  e->duration = 0.5f;
  e->burst = 4;
  e->destroyWhenDone = true;  // a looping emitter is never done
  // Ends well between two cycles, so rounding cannot add or lose a burst: three bursts of 4 make
  // 12.
  w.Run(1.2f);
  EXPECT_EQ(e->particleCount(), 12);  // at 0, 0.5 and 1.0 s
  EXPECT_TRUE(e->gameObject().Alive() && !e->gameObject().destroying());
}

TEST_F(ParticleTest, PlayOnAwakeOffWaitsForPlay) {
  SceneObject& o = w->CreateObject("fx");
  // On an active object Awake would run inside AddComponent, before playOnAwake could be switched
  // off.
  o.SetActive(false);
  auto* e = o.AddComponent<ParticleEmitter>();
  e->playOnAwake = false;
  e->rateOverTime = 60;
  o.SetActive(true);
  w.Run(0.5f);
  EXPECT_FALSE(e->isPlaying());
  EXPECT_EQ(e->particleCount(), 0);
  e->Play();
  w.Run(0.5f);
  EXPECT_NEAR(e->particleCount(), 30, 1);
  // An inactive emitter stands still.
  o.SetActive(false);
  Vec3 before = e->particles()[0].position;
  int n = e->particleCount();
  // Gives the particles a reason to move, so unchanged positions prove that the emitter was not
  // stepped.
  e->velocityOverLifetime = MinMax3(Vec3{1, 0, 0});
  w.Run(0.5f);
  EXPECT_EQ(e->particleCount(), n);
  EXPECT_EQ(e->particles()[0].position, before);
}

TEST_F(ParticleTest, SeededRunsRepeatExactly) {
  // Builds its own world for each seed and returns the final positions. They are compared for
  // exact equality, since the same seed must give the same picks in the same order.
  auto run = [](uint64_t seed) {
    test::TestWorld tw(seed);
    SceneObject& o = tw->CreateObject("fx");
    auto* e = o.AddComponent<ParticleEmitter>();
    e->rateOverTime = 120;
    e->gravityModifier = 1;
    e->startLifetime = MinMax(0.5f, 1.5f);
    e->velocityOverLifetime = MinMax3(MinMax(-1, 1), MinMax(2, 5), MinMax(-1, 1));
    tw.Run(1);
    std::vector<Vec3> out;
    for (auto& p : e->particles()) out.push_back(p.position);
    return out;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

// A cosmetic effect must not change how a level plays: a world whose effect emits draws
// the same play numbers as one without it, and the effect's own source moved instead.
TEST_F(ParticleTest, EmittingLeavesThePlaysRandomSourceAlone) {
  auto run = [](bool withEffect, uint32_t& effectsDraw) {
    test::TestWorld tw(7);
    if (withEffect) {
      SceneObject& o = tw->CreateObject("fx");
      // The settings below make position, speed, lifetime, size, colour and velocity all need
      // random picks, so a draw from the wrong source in any of them would show.
      auto* e = o.AddComponent<ParticleEmitter>();
      e->rateOverTime = 120;
      e->shapeRadius = 0.5f;
      e->startSpeed = MinMax(1, 3);
      e->startLifetime = MinMax(0.5f, 1.5f);
      e->startSize = MinMax(0.1f, 0.2f);
      e->startColor = MinMaxColor(Color(1, 0, 0), Color(0, 0, 1));
      e->velocityOverLifetime = MinMax3(MinMax(-1, 1), MinMax(2, 5), MinMax(-1, 1));
      e->Emit(20);
      tw.Run(1);
      EXPECT_GT(e->particleCount(), 100);
    } else {
      tw.Run(1);
    }
    // The next draw shows how far a source has moved: with equal seeds, an untouched source
    // returns the same number in both runs.
    effectsDraw = tw->effects.NextU32();
    std::vector<uint32_t> play;
    for (int i = 0; i < 8; ++i) play.push_back(tw->random.NextU32());
    return play;
  };
  uint32_t quietEffects = 0, busyEffects = 0;
  const std::vector<uint32_t> quiet = run(false, quietEffects);
  const std::vector<uint32_t> busy = run(true, busyEffects);
  EXPECT_EQ(quiet, busy) << "the effect drew from the play's random source";
  EXPECT_NE(quietEffects, busyEffects) << "the effect drew from its own source";
}

TEST_F(ParticleTest, TemplateFields) {
  ParticleEmitter* e = MakeEmitter();
  EXPECT_EQ(Read(*e, "startSize", "0.5"), "");
  EXPECT_EQ(e->startSize, MinMax(0.5f));
  EXPECT_EQ(Read(*e, "startLifetime", R"({"min": 1, "max": 2})"), "");
  EXPECT_EQ(e->startLifetime, MinMax(1, 2));
  EXPECT_EQ(Read(*e, "startColor", R"("#FF0000")"), "");
  EXPECT_EQ(e->startColor, MinMaxColor(Color(1, 0, 0)));
  EXPECT_EQ(Read(*e, "startColor", R"({"min": [0, 0, 1], "max": [1, 1, 1, 0.5]})"), "");
  EXPECT_EQ(e->startColor, MinMaxColor(Color(0, 0, 1), Color(1, 1, 1, 0.5f)));
  // An axis that is left out reads as 0, and a min above the max is accepted and kept in the order
  // written.
  EXPECT_EQ(Read(*e, "velocityOverLifetime", R"({"x": {"min": 15, "max": 12}, "z": 3})"), "");
  EXPECT_EQ(e->velocityOverLifetime, MinMax3(MinMax(15, 12), MinMax(0), MinMax(3)));
  EXPECT_EQ(Read(*e, "collisionMask", R"(["Water"])"), "");
  EXPECT_EQ(e->collisionMask.value, Layers::Bit(Layers::kWater));
  // For these fields and the two groups after them, only the acceptance of the value is checked,
  // not what was stored.
  for (const char* f : {"playOnAwake", "collides", "destroyWhenDone", "looping"}) EXPECT_EQ(Read(*e, f, "true"), "");
  for (const char* f : {"rateOverTime", "gravityModifier", "duration", "shapeRadius"})
    EXPECT_EQ(Read(*e, f, "2.5"), "");
  for (const char* f : {"maxParticles", "burst"}) EXPECT_EQ(Read(*e, f, "20"), "");

  struct Bad {
    const char* field;
    const char* json;
    const char* mentions;
  };
  // Each entry pairs a bad value with a word its message must contain, so the reader can find the
  // mistake: a missing or unknown key, a wrong type, a colour out of range, an unknown layer, or a
  // fraction where a whole number belongs.
  for (Bad b : {Bad{"startSize", R"({"min": 1})", "max"}, Bad{"startSize", R"("big")", "a string"},
                Bad{"startSize", R"({"min": 1, "max": 2, "mid": 3})", "mid"},
                Bad{"startColor", R"({"min": [2, 0, 0], "max": [0, 0, 0]})", "min"},
                Bad{"velocityOverLifetime", R"({"w": 1})", "w"}, Bad{"collisionMask", R"(["Water", "Sky"])", "Sky"},
                Bad{"maxParticles", "1.5", "integer"}}) {
    std::string err = Read(*e, b.field, b.json);
    EXPECT_NE(err.find(b.mentions), std::string::npos) << b.field << " " << b.json << ": " << err;
  }
}

// Stands on an emitter's object and writes down every collision callback.
struct HitRecorder : Component {
  struct Call {
    int64_t frame;
    SceneObject* other;
    std::vector<ParticleCollisionEvent> events;
  };
  std::vector<ParticleCollisionEvent> buffer;  // reused, as game code does
  std::vector<Call> calls;
  void OnParticleCollision(SceneObject& other) override {
    // Fetches the events while the callback runs, because they are gone a frame later. The record
    // below keeps a copy, since the next callback overwrites the buffer.
    int n = gameObject().GetComponent<ParticleEmitter>()->GetCollisionEvents(other, buffer);
    EXPECT_EQ(n, static_cast<int>(buffer.size()));
    calls.push_back({world().time.frameCount, &other, buffer});
  }
};

class ParticleCollisionTest : public ParticleTest {
 protected:
  // A slab whose top face is at y = 0, centred on x.
  SceneObject& Slab(const char* name, float x, float width, int layer = kFloor, bool trigger = false) {
    SceneObject& o = w->CreateObject(name);
    o.layer = layer;
    // The box is 1 high, so a centre at -0.5 puts the top face at 0.
    o.transform().SetPosition({x, -0.5f, 0});
    auto* b = o.AddComponent<BoxCollider>();
    b->size = {width, 1, 10};
    b->isTrigger = trigger;
    return o;
  }
  // Falls straight down from y = 2 at 10 per second: the ground is reached in 0.2 s.
  ParticleEmitter* Spray() {
    ParticleEmitter* e = MakeEmitter({0, 2, 0});
    e->collides = true;
    e->collisionMask = Layers::Bit(kFloor);
    // In the 0.2 s of the fall, particles drift up to 0.6 to either side, so a spray reaches the
    // ground on both sides of x = 0.
    e->velocityOverLifetime = MinMax3(MinMax(-3, 3), MinMax(-10), MinMax(0));
    recorder = e->gameObject().AddComponent<HitRecorder>();
    return e;
  }
  HitRecorder* recorder = nullptr;
};

TEST_F(ParticleCollisionTest, HitsAreGroupedByObjectWithOneCallbackEach) {
  // The slabs cover -10 to 0 and 0 to 10, so they meet right below the emitter.
  SceneObject& left = Slab("left", -5, 10);
  SceneObject& right = Slab("right", 5, 10);
  ParticleEmitter* e = Spray();
  e->Emit(40);
  // After 11 frames, 0.183 s, the particles are still 0.17 above the ground.
  w.Step(11);
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_EQ(e->particleCount(), 40);
  // The ground is reached at 0.2 s, exactly at the end of frame 12. Two steps leave room for
  // rounding to move the hits into frame 13.
  w.Step(2);
  // Every particle meets the ground in the same frame: one call per object hit.
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[0].frame, recorder->calls[1].frame);
  EXPECT_NE(recorder->calls[0].other, recorder->calls[1].other);
  size_t total = 0;
  for (auto& c : recorder->calls) {
    ASSERT_TRUE(c.other == &left || c.other == &right);
    // The sign folds both halves into one check: a hit on the left slab has a negative x, which
    // becomes positive.
    float side = c.other == &left ? -1.0f : 1.0f;
    total += c.events.size();
    for (auto& ev : c.events) {
      EXPECT_GE(ev.intersection.x * side, 0.0f);
      EXPECT_NEAR(ev.intersection.y, 0.0f, 1e-4f);  // on the surface
      EXPECT_NEAR(ev.normal.y, 1.0f, 1e-5f);
      EXPECT_NEAR(ev.velocity.y, -10.0f, 1e-4f);
      EXPECT_EQ(&ev.collider->gameObject(), c.other);
    }
  }
  // Each of the 40 particles is reported once, with none lost or counted for both slabs.
  EXPECT_EQ(total, 40u);
  EXPECT_EQ(e->particleCount(), 0);  // a particle that hits dies
  EXPECT_EQ(e->collisionObjectCount(), 2);

  // The next frame has no hits, and nothing is left to fetch.
  w.Step();
  EXPECT_EQ(recorder->calls.size(), 2u);
  // Filled with three blank events, to show that a fetch without hits empties the list instead of
  // leaving old entries.
  std::vector<ParticleCollisionEvent> out(3);
  EXPECT_EQ(e->GetCollisionEvents(left, out), 0);
  EXPECT_TRUE(out.empty());
}

TEST_F(ParticleCollisionTest, OnlySolidCollidersOnTheMaskStopParticles) {
  struct Case {
    const char* what;
    int layer;
    bool trigger;
    bool collides;
    bool hit;
  };
  // Each later case changes one setting of the first, so a failure points to the setting that was
  // ignored.
  for (Case c : {Case{"solid ground", kFloor, false, true, true}, Case{"trigger", kFloor, true, true, false},
                 Case{"layer off the mask", Layers::kDefault, false, true, false},
                 Case{"collisions off", kFloor, false, false, false}}) {
    w.Reset();
    Slab("ground", 0, 20, c.layer, c.trigger);
    ParticleEmitter* e = Spray();
    e->collides = c.collides;
    e->Emit(10);
    // Enough time to fall 5 units, from y = 2 to -3, which is right through a slab that does not
    // stop them.
    w.Run(0.5f);
    EXPECT_EQ(recorder->calls.size(), c.hit ? 1u : 0u) << c.what;
    EXPECT_EQ(e->particleCount(), c.hit ? 0 : 10) << c.what;
  }
}

TEST_F(ParticleCollisionTest, FastParticlesDoNotTunnelThroughThinColliders) {
  SceneObject& o = w->CreateObject("wall");
  o.layer = kFloor;
  o.transform().SetPosition({0, 0, 5});
  // The wall is 0.01 thick and centred at z = 5, so its near face is at 4.995, where the hits are
  // expected. A test of positions once a frame would step over it, so the whole path must be
  // swept.
  o.AddComponent<BoxCollider>()->size = {10, 10, 0.01f};
  ParticleEmitter* e = MakeEmitter();
  e->collides = true;
  e->collisionMask = Layers::Bit(kFloor);
  e->velocityOverLifetime = MinMax3(Vec3{0, 0, 200});  // over 3 units a frame
  e->gameObject().AddComponent<HitRecorder>();
  // Ten births a frame, each with a different flight time, so the particles approach the wall from
  // many offsets within a frame.
  e->rateOverTime = 600;
  w.Run(0.25f);
  HitRecorder* r = e->gameObject().GetComponent<HitRecorder>();
  // Without any call the loops below would have nothing to check and would pass.
  ASSERT_FALSE(r->calls.empty());
  for (auto& p : e->particles()) EXPECT_LT(p.position.z, 5.0f);
  for (auto& c : r->calls)
    for (auto& ev : c.events) EXPECT_NEAR(ev.intersection.z, 4.995f, 1e-3f);
}

}  // namespace
}  // namespace hue
