/*
 * Checks the order in which a world calls its components and systems, and when created and
 * destroyed objects appear and vanish. Where order matters, recorders append "label:callback"
 * strings to one shared log, the test steps the world, and the drained log is compared with an
 * exact list, so a missing, extra or reordered callback fails. Draining empties the log, so an
 * expectation covers just what happened since the previous drain. The later tests build their
 * worlds directly, to cover the current world, single-instance statics, serial numbers and
 * smoothed frame time.
 */
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Sequence.h"
#include "platform/core/Statics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "testing/LifecycleRecorder.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::EventLog;
using test::Recorder;

// Two empty types, one derived from the other, so that a search for the base can be checked to
// return the derived one as well.
class Marker : public Component {};
class MarkerKind : public Marker {};

class WorldLifecycle : public ::testing::Test {
 protected:
  Recorder* Add(SceneObject& o, const std::string& name) { return o.AddComponent<Recorder>(&log, name); }
  // The events since the last call.
  EventLog Take() {
    // The swap hands over the events and leaves the log empty in one step. Tests also call this
    // and drop the result, to discard the events of their own setup.
    EventLog out;
    out.swap(log);
    return out;
  }
  EventLog log;  // outlives the world: teardown still reports
  test::TestWorld w;
};

TEST_F(WorldLifecycle, FullLifeOfAComponentOnAnActiveObject) {
  auto& o = w->CreateObject("o");
  Add(o, "a");
  EXPECT_EQ(Take(), (EventLog{"a:Awake", "a:OnEnable"})) << "creation handlers run inside AddComponent";
  // Start is not part of creation: it waits for the first step and comes just before the first
  // Update.
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"a:Start", "a:Update"}));
  w.Step(2);
  EXPECT_EQ(Take(), (EventLog{"a:Update", "a:Update"}));
  // Destroy only marks the object. Its last two callbacks come during the next step, and that step
  // no longer updates it.
  w->Destroy(o);
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"a:OnDisable", "a:OnDestroy"})) << "a doomed object gets no more updates";
  w.Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(WorldLifecycle, InactiveObjectAwakesWhenFirstActivatedAndEnabledFlagGatesOnEnableAndStart) {
  auto& o = w->CreateObject("o");
  // Deactivation has to come before the components are added, because on an active object Awake
  // would already run inside AddComponent.
  o.SetActive(false);
  Add(o, "a");
  Recorder* b = Add(o, "b");
  b->SetEnabled(false);
  w.Step();
  EXPECT_TRUE(Take().empty()) << "nothing runs on an object that was never active";

  o.SetActive(true);
  EXPECT_EQ(Take(), (EventLog{"a:Awake", "a:OnEnable", "b:Awake"})) << "a disabled component still wakes";
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"a:Start", "a:Update"})) << "no Start while disabled";

  b->SetEnabled(true);
  EXPECT_EQ(Take(), (EventLog{"b:OnEnable"}));
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"b:Start", "a:Update", "b:Update"}));

  // With b disabled first, deactivating the object reports only a: a component that is already
  // disabled gets no second OnDisable.
  b->SetEnabled(false);
  o.SetActive(false);
  EXPECT_EQ(Take(), (EventLog{"b:OnDisable", "a:OnDisable"}));
  w.Step();
  EXPECT_TRUE(Take().empty());
  b->SetEnabled(true);  // on an inactive object only the flag changes
  EXPECT_TRUE(Take().empty());
  o.SetActive(true);
  w.Step();
  // Reactivation repeats OnEnable for both, since b's flag was set while the object was inactive.
  // No Start appears, although both were disabled in between.
  EXPECT_EQ(Take(), (EventLog{"a:OnEnable", "b:OnEnable", "a:Update", "b:Update"})) << "Awake and Start run once";
}

TEST_F(WorldLifecycle, ComponentAddedDuringUpdateOrStartBeginsNextFrame) {
  auto& o = w->CreateObject("o");
  Recorder* a = Add(o, "a");
  Recorder* s = Add(o, "s");
  Take();
  a->onUpdate = [&] {
    // The count is already 1 inside the first step, so this adds one component in that frame and
    // none later. Without the test, each Update would add another.
    if (w->time.frameCount == 1) Add(o, "fromUpdate");
  };
  s->onStart = [&] { Add(o, "fromStart"); };
  w.Step();
  // An added component wakes at once, in the middle of the walk that made it, but its Start and
  // Update wait. Even fromStart, made before the update phase began, is not updated in this frame.
  EXPECT_EQ(Take(), (EventLog{"a:Start", "s:Start", "fromStart:Awake", "fromStart:OnEnable", "a:Update",
                              "fromUpdate:Awake", "fromUpdate:OnEnable", "s:Update"}));
  w.Step();
  // Starts follow creation order: fromStart was made in the start phase, ahead of fromUpdate in
  // the update phase. All of them run before the frame's first Update.
  EXPECT_EQ(Take(), (EventLog{"fromStart:Start", "fromUpdate:Start", "a:Update", "s:Update", "fromStart:Update",
                              "fromUpdate:Update"}));
}

TEST_F(WorldLifecycle, TemplateBuildingDefersCreationHandlersToTemplateOrder) {
  w->BeginDeferredAwake();
  auto& root = w->CreateObject("root");
  auto& off = w->CreateObject("off", &root.transform());
  off.SetActive(false);
  auto& kid = w->CreateObject("kid", &root.transform());
  // The components are added in the order kid, off, root, which differs from the list given to
  // EndDeferredAwake below. The expected order can therefore come only from that list.
  Add(kid, "kid");
  Add(off, "off");
  Add(root, "root");
  w->BeginDeferredAwake();  // a nested template inside the first
  auto& inner = w->CreateObject("inner", &root.transform());
  Add(inner, "inner");
  w->EndDeferredAwake({&inner});
  EXPECT_TRUE(Take().empty()) << "the inner build waits for the outer one";
  // Ending the outermost build releases the handlers. The inner build comes first because it ended
  // first, and off is listed but stays silent because it is inactive.
  w->EndDeferredAwake({&root, &off, &kid});
  EXPECT_EQ(Take(),
            (EventLog{"inner:Awake", "inner:OnEnable", "root:Awake", "root:OnEnable", "kid:Awake", "kid:OnEnable"}));
  off.SetActive(true);
  EXPECT_EQ(Take(), (EventLog{"off:Awake", "off:OnEnable"}));
}

// Systems of the test's own, stepped in the phase they name.
template <Phase P>
struct StepProbe final : WorldSystem {
  // The phase is a template argument, so each phase gives a distinct type. That lets one world
  // hold an audio probe and a particle probe side by side.
  static constexpr Phase kPhase = P;
  explicit StepProbe(World&) {}
  std::function<void(float)> onStep;
  void Step(float dt) override {
    // Calling an empty std::function throws, so a probe without a callback has to skip its step.
    if (onStep) onStep(dt);
  }
};

TEST_F(WorldLifecycle, FrameRunsItsPhasesInOrderAndProfilesThem) {
  auto& o = w->CreateObject("o");
  o.AddComponent<SphereCollider>()->isTrigger = true;
  o.AddComponent<Rigidbody>();  // a moving trigger: two static colliders never meet
  w->CreateObject("touching").AddComponent<SphereCollider>();
  Recorder* r = Add(o, "r");
  r->onUpdate = [&] {
    log.push_back(w->input.KeyDown(Key::Space) ? "input:space" : "input:none");
    // This runs in the two frames in which r is updated, so the update phase must total at least 2
    // ms. A sleep may last longer than asked but not shorter, hence the checks on totals are lower
    // bounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Destroyed in the middle of frame 2, the object still has its sequence resumed in that frame.
    // Its removal is logged after the audio phase.
    if (w->time.frameCount == 2) w->Destroy(o);
  };
  // Made in reverse order: each runs in its own phase whatever the order of making.
  w->System<StepProbe<Phase::Audio>>().onStep = [&](float) { log.push_back("audio"); };
  w->System<StepProbe<Phase::Particles>>().onStep = [&](float dt) {
    log.push_back("particles");
    EXPECT_FLOAT_EQ(dt, test::TestWorld::kDt);
    // One stall, in the second frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(w->time.frameCount == 2 ? 30 : 2));
  };
  // The log comes in as a parameter, not as a capture. Parameters are copied into the coroutine's
  // own state, while captures live in the lambda object, which the coroutine does not keep alive.
  auto seq = [](EventLog* log) -> Sequence {
    for (;;) {
      co_await WaitFrame();
      log->push_back("sequence");
    }
  };
  r->StartSequence(seq(&log));
  Take();
  // One press counts as down for one frame: the first step logs input:space and the second
  // input:none.
  w->input.PressKey(Key::Space);
  w.Step();
  EXPECT_EQ(Take(),
            (EventLog{"r:OnTriggerEnter", "r:Start", "r:Update", "input:space", "sequence", "particles", "audio"}));
  w.Step();
  EXPECT_EQ(Take(),
            (EventLog{"r:Update", "input:none", "sequence", "particles", "audio", "r:OnDisable", "r:OnDestroy"}));
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"particles", "audio"})) << "the sequence ended with its object";

  const FrameProfile& p = w->profile();
  EXPECT_EQ(p.frames, 3);
  EXPECT_GE(p.seconds[static_cast<size_t>(Phase::Update)], 0.002);
  const size_t particles = static_cast<size_t>(Phase::Particles);
  // The three particle steps sleep for 2, 30 and 2 ms, which makes at least 34 ms. The frame with
  // frameCount 2 is the stalled one, and it has index 1 in the profile.
  EXPECT_GE(p.seconds[particles], 0.034);
  EXPECT_EQ(p.worstFrame[particles], 1) << "frames count from 0, as input scripts count them";
  EXPECT_GE(p.worstSeconds[particles], 0.030);
  EXPECT_LT(p.MeanSeconds(Phase::Particles), p.worstSeconds[particles]);
  EXPECT_NEAR(p.MeanSeconds(Phase::Particles), p.seconds[particles] / 3, 1e-12);
  for (size_t k = 0; k < p.seconds.size(); ++k) {
    EXPECT_GE(p.seconds[k], 0.0);
    EXPECT_GE(p.worstSeconds[k], 0.0);
    EXPECT_LE(p.worstSeconds[k], p.seconds[k]);
    EXPECT_TRUE(p.worstFrame[k] >= 0 && p.worstFrame[k] < 3) << k;
  }
  std::vector<std::string> names;
  // Count closes the enumeration, so the loop visits each phase by its number and the list also
  // fixes the order of the enumerators.
  for (int i = 0; i < static_cast<int>(Phase::Count); ++i) names.push_back(PhaseName(static_cast<Phase>(i)));
  EXPECT_EQ(names, (std::vector<std::string>{"input", "physics", "start", "update", "sequences", "particles",
                                             "animation", "audio", "end_of_frame"}));
}

// Destruction.

TEST_F(WorldLifecycle, DestroyedObjectIsStillFoundUntilTheEndOfTheFrame) {
  auto& killer = w->CreateObject("killer");
  auto& victim = w->CreateObject("victim");
  victim.tag = "Enemy";
  victim.AddComponent<Marker>();
  ObjectHandle h = &victim;
  Handle<Marker> hm = victim.GetComponent<Marker>();
  Recorder* k = Add(killer, "k");
  int checks = 0;
  auto seesVictim = [&] {
    ++checks;
    EXPECT_TRUE(victim.destroying());
    EXPECT_EQ(w->FindWithTag("Enemy"), &victim);
    EXPECT_EQ(w->FindObjectsOfType<Marker>(), (std::vector<Marker*>{hm.get()}));
    EXPECT_TRUE(h);
    EXPECT_TRUE(hm);
  };
  k->onUpdate = [&] {
    w->Destroy(victim);
    seesVictim();
  };
  w->System<StepProbe<Phase::Particles>>().onStep = [&](float) {
    // If the victim were already gone here, the reference would be dangling. The test skips the
    // look, and the count of 2 below reports the failure instead.
    if (h) seesVictim();  // later in the same frame
  };
  w.Step();
  EXPECT_EQ(checks, 2);
  EXPECT_FALSE(h);
  EXPECT_TRUE(h == nullptr);
  EXPECT_FALSE(hm);
  EXPECT_EQ(w->FindWithTag("Enemy"), nullptr);
  EXPECT_TRUE(w->FindObjectsOfType<Marker>(true).empty());
  EXPECT_EQ(w->AllObjects(), (std::vector<SceneObject*>{&killer}));
}

// Searches by type keep a list per type: it holds subtypes too, in creation order, the
// components made before the type's first search as well as after, and the destroyed
// ones leave it at the end of their frame.
TEST_F(WorldLifecycle, SearchesByTypeFindSubtypesInCreationOrderWheneverTheyWereAdded) {
  using Markers = std::vector<Marker*>;
  auto& a = w->CreateObject("a");
  auto& b = w->CreateObject("b");
  Marker* m1 = a.AddComponent<Marker>();
  Add(b, "r");
  MarkerKind* k1 = b.AddComponent<MarkerKind>();
  EXPECT_EQ(w->FindObjectsOfType<Marker>(), (Markers{m1, k1}));
  EXPECT_EQ(w->FindObjectsOfType<MarkerKind>(), (std::vector<MarkerKind*>{k1}));
  // m2 sits on the older object a but is made after k1 on b. It comes last in the list because the
  // order follows the components, not their objects.
  Marker* m2 = a.AddComponent<Marker>();
  EXPECT_EQ(w->FindObjectsOfType<Marker>(), (Markers{m1, k1, m2}));
  EXPECT_EQ(w->FindObjectOfType<MarkerKind>(), k1);

  w->Destroy(*k1);
  EXPECT_EQ(w->FindObjectsOfType<Marker>(), (Markers{m1, k1, m2})) << "until the end of the frame";
  w.Step();
  EXPECT_EQ(w->FindObjectsOfType<Marker>(), (Markers{m1, m2}));
  EXPECT_EQ(w->FindObjectOfType<MarkerKind>(), nullptr);

  // A plain search passes over components on inactive objects. The second argument, true, brings
  // them back in.
  a.SetActive(false);
  Markers out{k1};  // replaced, not added to
  w->CollectObjectsOfType(out);
  EXPECT_TRUE(out.empty());
  w->CollectObjectsOfType(out, true);
  EXPECT_EQ(out, (Markers{m1, m2}));
}

TEST_F(WorldLifecycle, DestroyingAParentTakesItsWholeSubtreeInCreationOrder) {
  // Free some objects first so later ones reuse their memory: the callback order must
  // follow creation, not addresses.
  std::vector<SceneObject*> scratch;
  for (int i = 0; i < 8; ++i) scratch.push_back(&w->CreateObject("scratch"));
  auto& p = w->CreateObject("p");
  // Frees scratch objects 0, 2, 4 and 6 and keeps the other four, which are the ones still counted
  // at the end.
  for (int i = 0; i < 8; i += 2) w->Destroy(*scratch[i]);
  w.Step();
  auto& c = w->CreateObject("c", &p.transform());
  auto& g = w->CreateObject("g", &c.transform());
  auto& c2 = w->CreateObject("c2", &p.transform());
  auto& moved = w->CreateObject("moved", &c.transform());
  for (SceneObject* o : {&p, &c, &g, &c2, &moved}) Add(*o, o->name);
  std::vector<ObjectHandle> hs{&p, &c, &g, &c2};

  w->Destroy(p);
  auto& late = w->CreateObject("late", &g.transform());  // joins the doomed subtree
  Add(late, "late");
  w->Destroy(c);                         // already doomed with its parent: harmless
  moved.transform().SetParent(nullptr);  // doomed before it moved: goes anyway
  ObjectHandle hl = &late, hmv = &moved;
  Take();
  w.Step();
  EventLog ends;
  // Keeps only OnDisable and OnDestroy, which both contain ":OnD". Any start or update events in
  // that frame are beside the point here.
  for (auto& e : Take())
    if (e.find(":OnD") != std::string::npos) ends.push_back(e);
  // The whole doomed group is disabled before any of it is destroyed, so an OnDestroy handler
  // finds its relatives already disabled. In both passes moved follows c2, though it was a child
  // of c, because it was created later.
  EXPECT_EQ(ends, (EventLog{"p:OnDisable", "c:OnDisable", "g:OnDisable", "c2:OnDisable", "moved:OnDisable",
                            "late:OnDisable", "p:OnDestroy", "c:OnDestroy", "g:OnDestroy", "c2:OnDestroy",
                            "moved:OnDestroy", "late:OnDestroy"}));
  for (auto& h : hs) EXPECT_FALSE(h);
  EXPECT_FALSE(hl);
  EXPECT_FALSE(hmv);
  EXPECT_EQ(w->AllObjects().size(), 4u);
}

TEST_F(WorldLifecycle, OnDestroyMayDestroyMoreAndItGoesInTheSameFrame) {
  auto& a = w->CreateObject("a");
  auto& b = w->CreateObject("b");
  Recorder* ra = Add(a, "a");
  Add(b, "b");
  ra->onDestroy = [&] { w->Destroy(b); };
  ObjectHandle hb = &b;
  Take();
  w->Destroy(a);
  w.Step();
  // b still starts and updates, because it is doomed only when a's OnDestroy runs at the end of
  // the frame. The removal then has to go on until no newly doomed object is left.
  EXPECT_EQ(Take(), (EventLog{"b:Start", "b:Update", "a:OnDisable", "a:OnDestroy", "b:OnDisable", "b:OnDestroy"}));
  EXPECT_FALSE(hb);
  EXPECT_TRUE(w->AllObjects().empty());
}

TEST_F(WorldLifecycle, DestroyingOneComponentLeavesTheObjectAndItsOtherComponents) {
  auto& o = w->CreateObject("o");
  Recorder* a = Add(o, "a");
  Add(o, "b");
  Handle<Recorder> ha = a;
  // Gets Start out of the way, so that the next step shows plain updates and the removal.
  w.Step();
  Take();
  w->Destroy(*a);
  w->Destroy(*a);  // twice is harmless
  EXPECT_TRUE(ha) << "gone at the end of the frame";
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"b:Update", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_FALSE(ha);
  ASSERT_EQ(o.components().size(), 1u);
  EXPECT_EQ(static_cast<Recorder*>(o.components()[0].get())->label(), "b");
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"b:Update"}));
}

TEST_F(WorldLifecycle, ObjectTakenDownAtOnceMidUpdateLeavesTheRestOfTheWalkIntact) {
  auto& a = w->CreateObject("a");
  auto& b = w->CreateObject("b");
  auto& c = w->CreateObject("c");
  Recorder* ra = Add(a, "a");
  Add(b, "b");
  Add(c, "c");
  w.Step();
  Take();
  ObjectHandle hb = &b;
  ra->onUpdate = [&] {
    // Unlike Destroy, DestroyNow runs the callbacks and clears the handle before it returns. The
    // walk over a, b and c is still under way, and must skip the missing b and reach c.
    if (hb) w->DestroyNow(*hb);
    EXPECT_FALSE(hb);
  };
  w.Step();
  EXPECT_EQ(Take(), (EventLog{"a:Update", "b:OnDisable", "b:OnDestroy", "c:Update"}));
}

TEST(World, CurrentWorldFallsBackToALiveWorld) {
  auto a = std::make_unique<World>();
  auto b = std::make_unique<World>();
  EXPECT_EQ(World::CurrentOrNull(), b.get());
  a.reset();
  EXPECT_EQ(World::CurrentOrNull(), b.get()) << "tearing down another world keeps the current one";
  auto c = std::make_unique<World>();
  b.reset();
  EXPECT_EQ(World::CurrentOrNull(), c.get());
  c.reset();
  EXPECT_EQ(World::CurrentOrNull(), nullptr);
}

struct Boss : Component {
  static inline StaticInstance<Boss> Instance;
  void Awake() override {
    // Only an empty Instance is filled. A pointer left over from an earlier world would block the
    // next Boss from registering, which is why teardown has to clear it.
    if (!Instance) Instance = this;
  }
};

TEST(World, TeardownClearsSingleInstanceStatics) {
  {
    test::TestWorld w;
    Boss* b = w->CreateObject("boss").AddComponent<Boss>();
    EXPECT_EQ(Boss::Instance.get(), b);
  }
  EXPECT_EQ(Boss::Instance.get(), nullptr);
  test::TestWorld next;
  Boss* b2 = next->CreateObject("boss").AddComponent<Boss>();
  EXPECT_EQ(Boss::Instance.get(), b2) << "the next world sets its own";
}

TEST(World, ComponentSerialsCountTheCreationOrderOfEachWorld) {
  test::TestWorld a, b;
  SceneObject& oa = a->CreateObject("a");
  Component* a1 = oa.AddComponent<Marker>();
  // Made between a1 and a2, so a counter shared by both worlds would give a2 the serial 3 instead
  // of 2.
  Component* b1 = b->CreateObject("b").AddComponent<Marker>();
  Component* a2 = a->CreateObject("a2", &oa.transform()).AddComponent<Marker>();
  Component* a3 = oa.AddComponent<Marker>();
  EXPECT_EQ(a1->serial(), 1u);
  EXPECT_EQ(a2->serial(), 2u);
  EXPECT_EQ(a3->serial(), 3u);
  EXPECT_EQ(b1->serial(), 1u) << "another world counts on its own";
  a->Destroy(*a1);
  a.Step();
  // Serial 1 is free again by now, yet the new component gets 4.
  EXPECT_EQ(oa.AddComponent<Marker>()->serial(), 4u) << "a serial is never given twice";
}

TEST(World, SmoothedFrameTimeIsARunningAverageSeededByTheFirstFrame) {
  test::TestWorld w;
  w->Step(0.02f);
  EXPECT_FLOAT_EQ(w->time.smoothDeltaTime, 0.02f);
  w->Step(0.02f);
  EXPECT_FLOAT_EQ(w->time.smoothDeltaTime, 0.02f);
  w->Step(0.04f);
  EXPECT_FLOAT_EQ(w->time.deltaTime, 0.04f);
  // 0.02 + 0.1 * (0.04 - 0.02) = 0.022.
  EXPECT_NEAR(w->time.smoothDeltaTime, 0.022f, 1e-7f) << "one tenth of the way to the new dt";
  // Together with the step above this makes ten frames at 0.04. The gap shrinks to 0.02 * 0.9^10,
  // about 0.007, so the average stands near 0.033.
  for (int i = 0; i < 9; ++i) w->Step(0.04f);
  // After n frames at the new dt the gap is 0.9^n of the old one.
  EXPECT_NEAR(w->time.smoothDeltaTime, 0.04f - 0.02f * std::pow(0.9f, 10.0f), 1e-6f);
  for (int i = 0; i < 200; ++i) w->Step(0.04f);
  EXPECT_NEAR(w->time.smoothDeltaTime, 0.04f, 1e-6f);
  // 2 + 1 + 9 + 200 steps. The two at 0.02 add 0.04 s to the clock and the other 210 add 0.04 s
  // each.
  EXPECT_EQ(w->time.frameCount, 212);
  EXPECT_NEAR(w->time.time, 0.04 + 210 * 0.04, 1e-5);
}

}  // namespace
}  // namespace hue
