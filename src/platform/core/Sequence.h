#pragma once
// Long-running behaviour as coroutines:
//   Sequence IShake() { co_await WaitSeconds(0.5f); ... }
//   StartSequence(IShake());
// A sequence runs at once up to its first wait, then resumes in the sequence phase
// of a later frame. It ends with its component's object (destroyed or deactivated).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Coroutine.h"
#include "platform/core/Handle.h"
#include "platform/core/WorldSystem.h"

namespace hue {

class Component;
class World;

struct SequenceWait {
  enum Kind { None, Seconds, Until, Frame } kind = None;
  double until = 0;            // game time to reach (Seconds)
  int64_t frame = 0;           // frame in which the wait began
  std::function<bool()> cond;  // Until
};

class Sequence {
 public:
  struct promise_type {
    SequenceWait wait;
    co::coroutine_handle<promise_type> child;  // a sequence this one awaits
    World* world = nullptr;                    // whose clock the waits read
    Sequence get_return_object() { return Sequence{co::coroutine_handle<promise_type>::from_promise(*this)}; }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = co::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

  // Awaiting a sequence runs it as part of this one; this one goes on when it ends.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// Awaitables; they read the clock of the world running the sequence.
struct WaitSeconds {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : cond(std::move(c)) {}
  std::function<bool()> cond;
  bool await_ready() const { return cond(); }
  void await_suspend(Sequence::Handle h);
  void await_resume() const noexcept {}
};
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

class Scheduler;

// Stops a running sequence; harmless once it has ended.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  SequenceHandle(Scheduler* s, uint64_t id) : scheduler_(s), id_(id) {}
  void Stop();
  bool Running() const;
  explicit operator bool() const { return Running(); }

 private:
  Scheduler* scheduler_ = nullptr;
  uint64_t id_ = 0;
};

class Scheduler final : public WorldSystem {
 public:
  static constexpr Phase kPhase = Phase::Sequences;
  explicit Scheduler(World& world) : world_(world) { dead_.reserve(16); }
  ~Scheduler() override;

  SequenceHandle Start(Component& owner, Sequence seq, std::string invokeName = {});
  void Stop(uint64_t id);
  bool Running(uint64_t id) const;
  void StopOwnedBy(const Component& owner);
  void StopOwnedBy(const Component& owner, const std::string& invokeName);
  void StopAll();
  // The sequence phase: resume every sequence whose wait is over.
  void Step(float dt) override;
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t id;
    Sequence::Handle h;
    const Component* owner;
    LifeRef ownerLife;
    std::string invokeName;
    bool stopped = false;
  };
  bool Tick(Sequence::Handle h);  // true when h has finished
  bool WaitOver(const SequenceWait& w) const;
  bool OwnerGone(const Entry& e) const;
  void Reap();

  World& world_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Sequence::Handle> dead_;  // Reap's, reused
  uint64_t nextId_ = 1;
  int running_ = 0;  // depth of resumes in progress, so a sequence that stops itself is reaped later
};

}  // namespace hue
