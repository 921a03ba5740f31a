/*
 * Drives coroutine sequences and delayed calls through a test world and checks the exact frames in
 * which they go on. A test starts sequences on the Runner component, steps the world and compares
 * the frame numbers that Mark recorded. A sequence runs up to its first wait inside StartSequence
 * and goes on in later steps until it ends, is stopped, or loses its object or component. The live
 * count shows whether the coroutine frames were freed too, and the Scheduler's count what is still
 * pending.
 */
#include "platform/core/Sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/World.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// Counts live coroutine frames: a stopped sequence must free its locals.
struct FrameGuard {
  explicit FrameGuard(int* live) : live(live) { ++*live; }
  ~FrameGuard() { --*live; }
  FrameGuard(const FrameGuard&) = delete;
  int* live;
};

class Runner : public Component {
 public:
  std::vector<int64_t> frames;  // the frames in which a sequence went on
  int live = 0;
  int pings = 0;
  // Set by the test after StartSequence returns, so a sequence can use it only past its first
  // wait.
  SequenceHandle self;

  int64_t Now() const { return world().time.frameCount; }
  void Mark() { frames.push_back(Now()); }

  Sequence Waits(float seconds, int count) {
    FrameGuard g(&live);
    for (int i = 0; i < count; ++i) {
      co_await WaitSeconds(seconds);
      Mark();
    }
  }
  Sequence EveryFrame() {
    FrameGuard g(&live);
    for (;;) {
      co_await WaitFrame();
      Mark();
    }
  }
  Sequence Child(int frames) {
    FrameGuard g(&live);
    for (int i = 0; i < frames; ++i) co_await WaitFrame();
    Mark();
  }
  Sequence Parent() {
    FrameGuard g(&live);
    co_await Child(2);
    Mark();             // the same frame the child ends in
    co_await Child(0);  // ends at once: no frame lost
    Mark();
    co_await Middle();
    Mark();
  }
  // It has no FrameGuard, so live leaves this link of the chain out.
  Sequence Middle() {
    co_await Child(1);
    co_await WaitFrame();
  }
  Sequence StopsItself() {
    FrameGuard g(&live);
    // This wait lets StartSequence return and the test store self; without it the Stop below would
    // act on an unset handle.
    co_await WaitFrame();
    Mark();
    // Stop returns into the running body, which is then given up at the next co_await.
    self.Stop();
    co_await WaitFrame();
    Mark();  // never reached
  }
  Sequence Spawner() {
    co_await WaitFrame();
    StartSequence(Child(1));  // its first part runs now, the rest next frame
    Mark();
  }

  void Ping() {
    ++pings;
    Mark();
  }
  void Pong() { Mark(); }
  void Takes(int) {}
  static void Reflect(TypeBuilder<Runner>& t) {
    t.Method("Ping", &Runner::Ping).Method("Pong", &Runner::Pong).Method("Takes", &Runner::Takes);
  }
};

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::Global().Register<Runner>("TestRunner");
    r = w->CreateObject("runner").AddComponent<Runner>();
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (auto& l : w->log.lines)
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }
  test::TestWorld w;
  Runner* r = nullptr;
};

TEST_F(Sequences, WaitSecondsResumesInTheFirstFrameAtOrAfterTheTimeWithoutDrift) {
  // The count is the smallest number of frames, at least one, that covers the wait: 0.25 s at 0.1
  // s a frame needs 3, since two frames reach only 0.2 s.
  struct Case {
    float dt, wait;
    int64_t frames;  // per wait
  } cases[] = {{1 / 60.0f, 0.5f, 30}, {1 / 60.0f, 0.1f, 6},  {0.02f, 0.1f, 5},
               {0.1f, 0.25f, 3},      {1 / 30.0f, 1.0f, 30}, {0.02f, 0.0f, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << k.dt << " wait " << k.wait);
    w.Reset();
    SetUp();
    w->Step(k.dt);  // started mid-run, not at time zero
    const int waits = 100;
    r->StartSequence(r->Waits(k.wait, waits));
    while (r->frames.size() < static_cast<size_t>(waits) && r->Now() < 100000) w->Step(k.dt);
    ASSERT_EQ(r->frames.size(), static_cast<size_t>(waits));
    // A wait is timed from the frame the one before ended in, not from its due time. In the 0.25 s
    // case the marks fall in frames 4, 7, 10 and so on, and rounding must not shift even the
    // hundredth, in frame 301.
    for (int i = 0; i < waits; ++i) ASSERT_EQ(r->frames[i], 1 + (i + 1) * k.frames) << "wait " << i;
    EXPECT_EQ(r->live, 0);
  }
}

TEST_F(Sequences, WaitUntilChecksOncePerFrameAndGoesOnTheFrameItHolds) {
  int checks = 0;
  bool open = false;
  // The captures live in the lambda object, not in the coroutine frame, so gate has to stay alive
  // as long as its sequence.
  auto gate = [&]() -> Sequence {
    co_await WaitUntil([&] {
      ++checks;
      return open;
    });
    r->Mark();
    co_await WaitUntil([] { return true; });  // already true: no wait at all
    r->Mark();
  };
  r->StartSequence(gate());
  EXPECT_EQ(checks, 1);
  w.Step(4);
  EXPECT_EQ(checks, 5);
  EXPECT_TRUE(r->frames.empty());
  open = true;
  w.Step();
  EXPECT_EQ(r->frames, (std::vector<int64_t>{5, 5}));
  // The condition is not asked again once it has held, so the count stays at 6.
  w.Step(3);
  EXPECT_EQ(checks, 6);
}

TEST_F(Sequences, WaitFrameAndNestedSequences) {
  r->StartSequence(r->EveryFrame());
  w.Step(3);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{1, 2, 3}));
  r->StopAllSequences();
  r->frames.clear();

  r->StartSequence(r->Parent());
  w.Step(6);
  // Started in frame 3: Child(2) ends two frames on and the parent goes on in that
  // frame; Child(0) takes no frame; Middle's child ends in 6, its own WaitFrame in 7.
  EXPECT_EQ(r->frames, (std::vector<int64_t>{5, 5, 5, 5, 6, 7}));
  EXPECT_EQ(r->live, 0);
}

TEST_F(Sequences, StoppingFreesTheWholeChain) {
  SequenceHandle h = r->StartSequence(r->Parent());
  w.Step();
  EXPECT_TRUE(h.Running());
  EXPECT_EQ(r->live, 2) << "the parent and the child it waits on";
  h.Stop();
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(r->live, 0);
  w.Step(5);
  EXPECT_TRUE(r->frames.empty());
  h.Stop();  // harmless once ended

  // Six steps have passed by now, so this starts in frame 6 and marks in 7.
  r->self = r->StartSequence(r->StopsItself());
  w.Step(4);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{7}));
  EXPECT_FALSE(r->self.Running());
  EXPECT_EQ(r->live, 0);

  SequenceHandle done = r->StartSequence(r->Child(0));
  EXPECT_FALSE(done.Running()) << "ended inside StartSequence";
  EXPECT_EQ(w->System<Scheduler>().count(), 0u);
}

TEST_F(Sequences, TheOthersGoOnInTheirOrderWhenSomeStop) {
  std::vector<std::string> log;
  // The arguments are copied into the coroutine frame, so a sequence does not depend on the loop
  // that starts it. The log itself is passed by pointer and must outlive the sequences.
  auto tagged = [](std::vector<std::string>* out, std::string tag) -> Sequence {
    for (;;) {
      co_await WaitFrame();
      out->push_back(tag);
    }
  };
  std::vector<SequenceHandle> hs;
  for (const char* t : {"a", "b", "c", "d", "e"}) hs.push_back(r->StartSequence(tagged(&log, t)));
  w.Step();
  hs[1].Stop();
  hs[3].Stop();
  // The gaps left by b and d must not reorder the rest, as moving the last entry into a hole
  // would.
  log.clear();
  w.Step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "e", "a", "c", "e"}));
  hs[0].Stop();
  log.clear();
  w.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "e"}));
  EXPECT_EQ(w->System<Scheduler>().count(), 2u);
}

TEST_F(Sequences, SequenceStartedInsideASequenceRunsItsFirstPartAtOnce) {
  r->StartSequence(r->Spawner());
  w.Step(3);
  // Spawner marks in frame 1; the child it starts waits one frame and marks in 2.
  EXPECT_EQ(r->frames, (std::vector<int64_t>{1, 2}));
}

TEST_F(Sequences, EndsWithItsObjectButNotWithItsComponent) {
  SequenceHandle h = r->StartSequence(r->EveryFrame());
  w.Step();
  r->SetEnabled(false);
  w.Step();
  EXPECT_TRUE(h.Running()) << "a disabled component keeps its sequences";
  EXPECT_EQ(r->frames, (std::vector<int64_t>{1, 2}));
  r->SetEnabled(true);

  r->gameObject().SetActive(false);
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(r->live, 0);
  w.Step();
  r->gameObject().SetActive(true);
  w.Step();
  EXPECT_EQ(r->frames, (std::vector<int64_t>{1, 2})) << "reactivating does not bring it back";

  h = r->StartSequence(r->EveryFrame());
  w->Destroy(r->gameObject());
  w.Step();
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(w->System<Scheduler>().count(), 0u);
}

TEST_F(Sequences, ParentDeactivationAndComponentDestructionEndSequences) {
  auto& parent = w->CreateObject("parent");
  Runner* kid = w->CreateObject("kid", &parent.transform()).AddComponent<Runner>();
  SequenceHandle a = kid->StartSequence(kid->EveryFrame());
  SequenceHandle b = r->StartSequence(r->EveryFrame());
  parent.SetActive(false);
  EXPECT_FALSE(a.Running());
  // A destroyed component takes its sequences along at the end of the frame, though its object
  // lives on.
  w->Destroy(*r);
  w.Step();
  EXPECT_FALSE(b.Running());
  EXPECT_EQ(w->System<Scheduler>().count(), 0u);
}

TEST_F(Sequences, StartingOnAnInactiveObjectIsRefused) {
  r->gameObject().SetActive(false);
  SequenceHandle h = r->StartSequence(r->EveryFrame());
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(r->live, 0) << "the body never ran";
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("runner"), std::string::npos);
}

TEST_F(Sequences, InvokeCallsARegisteredMethodByNameAfterTheDelay) {
  // At 60 frames a second 0.1 s is 6 frames, so Ping i falls in frame 6i, but a zero delay still
  // waits for frame 1. Ping 5 and Pong share frame 30.
  for (int i = 0; i < 10; ++i) r->Invoke("Ping", i * 0.1f);
  r->Invoke("Pong", 0.5f);
  w.Step(60);
  EXPECT_EQ(r->pings, 10);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{1, 6, 12, 18, 24, 30, 30, 36, 42, 48, 54}));

  r->frames.clear();
  r->Invoke("Ping", 0.2f);
  r->Invoke("Ping", 0.3f);
  r->Invoke("Pong", 0.25f);
  // This reaches frame 73, past the first Ping due in 72 and before Pong in 75 and the second Ping
  // in 78.
  w.Step(13);
  r->CancelInvoke("Ping");
  w.Step(60);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{72, 75})) << "the first Ping, then Pong; the second Ping cancelled";
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Sequences, InvokeOfAnUnknownMethodLogsAndDoesNothing) {
  r->Invoke("Nope", 0.1f);
  r->Invoke("Takes", 0.1f);  // needs an argument
  EXPECT_EQ(w->System<Scheduler>().count(), 0u);
  w.Step(20);
  EXPECT_TRUE(r->frames.empty());
  auto errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("\"Nope\""), std::string::npos);
  EXPECT_NE(errors[0].find("TestRunner"), std::string::npos);
  EXPECT_NE(errors[1].find("\"Takes\""), std::string::npos);
}

TEST_F(Sequences, PendingInvokeSurvivesTheRegistryBeingRebuilt) {
  r->Invoke("Ping", 0.1f);
  // A pending call that kept a pointer into the old entry would now dangle.
  TypeRegistry::Global().Register<Runner>("TestRunner");  // replaces the entry and its methods
  w.Step(10);
  EXPECT_EQ(r->pings, 1);
}

TEST_F(Sequences, WaitsReadTheClockOfTheWorldRunningThem) {
  w.Step(60);
  World other;  // current from now on, and a second behind
  // The clock of w stands at 1 s and that of other at 0. A due time taken from other would be 0.5
  // s, already past in w, and the sequence would go on in frame 61 instead of 90.
  r->StartSequence(r->Waits(0.5f, 1));
  w.Step(30);
  EXPECT_EQ(r->frames, (std::vector<int64_t>{90}));
}

}  // namespace
}  // namespace hue
