/*
 * Runs coroutines as sequences that pause on waits and go on in later frames. Start runs a new one
 * up to its first wait; Step then ticks the entries in order, and Tick works down to the innermost
 * child and resumes it if its wait is over. Stopping only marks an entry. Reap frees marked
 * entries and their frames once running_ says that no resume is in progress.
 */
#include "platform/core/Sequence.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace hue {

namespace {
// Children go first, because the link to a child lives in its parent's promise and is lost with
// it. A awaiting B awaiting C is freed as C, B, A.
void DestroyChain(Sequence::Handle h) {
  if (!h) return;
  if (h.promise().child) DestroyChain(h.promise().child);
  h.destroy();
}
// Waits compare against the clock with a little slack, since the clock is a sum of dts.
constexpr double kTimeSlack = 1e-6;
World& WorldOf(Sequence::Handle h) {
  World* w = h.promise().world;
  return w ? *w : World::Current();
}
}  // namespace

// Runs the child at once, inside the parent's own resume. False lets the parent carry on without
// suspending: the child was empty or ended before any wait. On true the child stays linked, and
// Tick drives it from then on.
bool Sequence::await_suspend(Handle parent) {
  Handle child = Release();
  if (!child) return false;
  parent.promise().child = child;
  // Must come before the first resume, since the child's waits find their clock through it.
  child.promise().world = parent.promise().world;
  child.resume();
  if (child.done() && !child.promise().child) {
    child.destroy();
    parent.promise().child = {};
    return false;
  }
  return true;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
  World& w = WorldOf(h);
  auto& wait = h.promise().wait;
  wait.kind = SequenceWait::Seconds;
  wait.until = w.time.time + static_cast<double>(seconds);
  // WaitOver asks for a later frame as well as the time, so even a wait of 0 seconds lasts past
  // this frame.
  wait.frame = w.time.frameCount;
}

// Reached only when await_ready found the condition false; one that holds at once costs no frame.
void WaitUntil::await_suspend(Sequence::Handle h) {
  auto& wait = h.promise().wait;
  wait.kind = SequenceWait::Until;
  wait.cond = std::move(cond);
  wait.frame = WorldOf(h).time.frameCount;
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
  auto& wait = h.promise().wait;
  wait.kind = SequenceWait::Frame;
  wait.frame = WorldOf(h).time.frameCount;
}

void SequenceHandle::Stop() {
  if (scheduler_) scheduler_->Stop(id_);
}
bool SequenceHandle::Running() const { return scheduler_ && scheduler_->Running(id_); }

Scheduler::~Scheduler() { StopAll(); }

SequenceHandle Scheduler::Start(Component& owner, Sequence seq, std::string invokeName) {
  // It would end at once with its object, so it never begins.
  if (!owner.gameObject().activeInHierarchy()) {
    world_.log.Error("StartSequence: \"" + owner.gameObject().name + "\" is inactive; the sequence does not run");
    return {};
  }
  // Until here seq's destructor frees the frame on an early return; after this the entry carries
  // it and Reap destroys it.
  Sequence::Handle h = seq.Release();
  if (!h) return {};
  h.promise().world = &world_;
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->h = h;
  // Used only for comparing addresses. Whether the owner still lives is asked of the life token.
  e->owner = &owner;
  e->ownerLife = owner.LifeToken();
  e->invokeName = std::move(invokeName);
  Entry* raw = e.get();
  const uint64_t id = raw->id;  // the entry is gone once reaped
  entries_.push_back(std::move(e));
  // While this is above 0, a Stop from inside the sequence only marks the entry, so raw and h stay
  // valid across Tick.
  ++running_;
  bool finished = Tick(h);
  --running_;
  if (finished) raw->stopped = true;
  if (running_ == 0) Reap();
  return {this, id};
}

void Scheduler::Stop(uint64_t id) {
  for (auto& e : entries_)
    if (e->id == id) e->stopped = true;
  if (running_ == 0) Reap();
}

bool Scheduler::Running(uint64_t id) const {
  for (auto& e : entries_)
    if (e->id == id) return !e->stopped;
  return false;
}

void Scheduler::StopOwnedBy(const Component& owner) {
  for (auto& e : entries_)
    if (e->owner == &owner) e->stopped = true;
  if (running_ == 0) Reap();
}

// An entry started without a name never matches, not even when invokeName is empty.
void Scheduler::StopOwnedBy(const Component& owner, const std::string& invokeName) {
  for (auto& e : entries_)
    if (e->owner == &owner && !e->invokeName.empty() && e->invokeName == invokeName) e->stopped = true;
  if (running_ == 0) Reap();
}

void Scheduler::StopAll() {
  for (auto& e : entries_) e->stopped = true;
  if (running_ == 0) Reap();
}

bool Scheduler::WaitOver(const SequenceWait& w) const {
  const Time& t = world_.time;
  switch (w.kind) {
    case SequenceWait::None:
      return true;
    case SequenceWait::Seconds:
      // A wait of 0.5 begun at 2.0 has until = 2.5; a clock at 2.4999995 passes, as the slack
      // lifts it to 2.5000005.
      return t.frameCount > w.frame && t.time + kTimeSlack >= w.until;
    case SequenceWait::Until:
      return t.frameCount > w.frame && (!w.cond || w.cond());
    case SequenceWait::Frame:
      return t.frameCount > w.frame;
  }
  return true;
}

// If the innermost child ends, its parent resumes in the same tick, so returning from a child
// costs no extra frame. Cleared waits come before the resume because the resumed code may record a
// new one.
bool Scheduler::Tick(Sequence::Handle h) {
  auto& p = h.promise();
  if (p.child) {
    if (!Tick(p.child)) return false;
    p.child.destroy();
    p.child = {};
  } else if (!WaitOver(p.wait)) {
    return false;
  }
  p.wait = {};
  h.resume();
  return h.done() && !p.child;
}

bool Scheduler::OwnerGone(const Entry& e) const { return !e.ownerLife->alive; }

void Scheduler::Step(float) {
  ++running_;
  size_t n = entries_.size();  // sequences started during the step already ran their first part
  for (size_t i = 0; i < n; ++i) {
    // Refers to the heap entry, not the vector element, so it survives a Start during Tick that
    // makes entries_ grow.
    Entry& e = *entries_[i];
    if (e.stopped) continue;
    if (OwnerGone(e)) {
      e.stopped = true;
      continue;
    }
    if (Tick(e.h)) e.stopped = true;
  }
  --running_;
  Reap();
}

void Scheduler::Reap() {
  // Destroying a frame can run destructors that stop more sequences; loop until calm.
  for (;;) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [](auto& e) { return e->stopped; });
    if (it == entries_.end()) return;
    // The stopped entries go and the rest keep their order, in place: a sequence ending
    // in a running frame allocates nothing (the list of the dead is kept between calls).
    std::vector<Sequence::Handle> dead;
    // Taken out of the member so that a nested Reap, begun by a destructor below, fills a list of
    // its own.
    dead.swap(dead_);
    dead.clear();
    size_t keep = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->stopped) {
        dead.push_back(entries_[i]->h);
        entries_[i].reset();
      } else {
        if (keep != i) entries_[keep] = std::move(entries_[i]);
        ++keep;
      }
    }
    entries_.resize(keep);
    // Only now, with entries_ compacted, may destructors run and call back into the scheduler.
    for (auto h : dead) DestroyChain(h);
    dead.clear();
    if (dead.capacity() > dead_.capacity()) dead.swap(dead_);
  }
}

}  // namespace hue
