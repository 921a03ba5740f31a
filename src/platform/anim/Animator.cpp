/*
 * Plays a controller's state machine by tracking time in the current state, a fading previous
 * state and a queue of triggers. Triggers only wait in the queue when set; Advance consumes them,
 * moves the clocks, takes a timed exit and repositions raised child objects. Advance and most
 * queries call Bind first, so a changed controller takes effect at the next use, with playback
 * starting afresh. Awake registers the animator with its world's AnimationSystem, and OnDestroy or
 * the destructor takes it off again.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"

namespace hue {

namespace {
// Outlives every call, since stateName returns a reference.
const std::string kNoState;

// Eases in and out: 0.25 gives 0.0625 * 2.5 = 0.15625, and input outside 0 to 1 is clamped first.
float SmoothStep01(float t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}
}  // namespace

Animator::~Animator() {
  // OnDestroy nulls system_, so this acts only when that callback did not run after Awake.
  if (system_) system_->Remove(*this);
}

void Animator::Awake() {
  system_ = &AnimationSystem::Of(world());
  system_->Add(*this);
}

void Animator::OnDestroy() {
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

// Restarts playback only when the controller pointer differs from the one last seen. Queued
// triggers and set floats survive the swap.
void Animator::Bind() const {
  if (bound_ == controller.get()) return;
  bound_ = controller.get();
  state_ = bound_ ? bound_->defaultState : -1;
  stateTime_ = 0;
  previous_ = -1;
  previousCycles_ = 0;
  fade_ = 0;
  raiseArmed_ = false;
}

int Animator::stateIndex() const {
  Bind();
  return state_;
}

const AnimatorController::State* Animator::currentState() const {
  Bind();
  return bound_ && state_ >= 0 ? &bound_->states[static_cast<size_t>(state_)] : nullptr;
}

const std::string& Animator::stateName() const {
  const AnimatorController::State* s = currentState();
  return s ? s->name : kNoState;
}

float Animator::NormalizedOf(int state, float cycles) const {
  if (!bound_ || state < 0) return 0;
  // A looping state keeps its whole cycles, so 2.25 stays 2.25; a non-looping one holds at 1.
  return bound_->states[static_cast<size_t>(state)].loop ? cycles : std::min(cycles, 1.0f);
}

float Animator::normalizedTime() const {
  const AnimatorController::State* s = currentState();
  return s ? NormalizedOf(state_, stateTime_ * s->speed / s->length) : 0;
}

float Animator::previousNormalizedTime() const {
  Bind();
  return NormalizedOf(previous_, previousCycles_);
}

float Animator::blendWeight() const {
  Bind();
  // Full weight when there is nothing to fade from; this also keeps a zero blend out of the
  // division below. With blend 0.2 and fade 0.05 the weight is 0.25.
  if (previous_ < 0 || !bound_ || bound_->blend <= 0) return 1;
  return Clamp01(fade_ / bound_->blend);
}

void Animator::SetTrigger(const std::string& name) {
  lastTrigger_ = name;
  history_.push_back(name);
  if (history_.size() > kHistory) history_.pop_front();
  Bind();
  if (!bound_) return;  // nothing to drive; the request is still on record
  if (!bound_->HasTrigger(name)) {
    AnimationSystem::Of(world()).NoteUnknownTrigger(*bound_, name, gameObject().name);
    return;
  }
  // Setting a trigger again while it still waits adds nothing, so it fires once.
  if (!IsTriggerSet(name)) pending_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), name), pending_.end());
}

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

void Animator::SetFloat(const std::string& name, float value) {
  for (auto& f : floats_)
    if (f.first == name) {
      f.second = value;
      return;
    }
  floats_.emplace_back(name, value);
}

// A value set on this animator wins over the controller's default; a name known to neither reads
// 0.
float Animator::GetFloat(std::string_view name) const {
  for (auto& f : floats_)
    if (f.first == name) return f.second;
  Bind();
  if (bound_) {
    int i = bound_->FindFloat(name);
    if (i >= 0) return bound_->floats[static_cast<size_t>(i)].value;
  }
  return 0;
}

void Animator::Enter(int state) {
  const AnimatorController::State& cur = bound_->states[static_cast<size_t>(state_)];
  previous_ = state_;
  // Must be taken before stateTime_ is reset: 0.5 seconds at speed 2 over length 4 leaves the old
  // state at 0.25 cycles.
  previousCycles_ = stateTime_ * cur.speed / cur.length;
  fade_ = 0;
  state_ = state;
  stateTime_ = 0;
  raiseArmed_ = false;
  raised_.clear();
}

void Animator::ApplyTriggers() {
  // Each pass takes the earliest trigger that leads somewhere from the current state;
  // a later state may open the way for one set before it, so scan again after a move.
  for (size_t i = 0; i < pending_.size();) {
    const AnimatorController::Transition* t = bound_->FindTransition(pending_[i], state_);
    if (!t) {
      ++i;
      continue;
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    // A transition to the current state without restart still uses up its trigger but leaves the
    // clock running.
    if (t->to != state_ || t->restart) Enter(t->to);
    i = 0;
  }
}

void Animator::ApplyRaise() {
  const AnimatorController::State& s = bound_->states[static_cast<size_t>(state_)];
  if (s.raises.empty()) return;
  // Base positions are captured once per entry into the state. Later frames offset from that base,
  // so the height does not add up frame after frame.
  if (!raiseArmed_) {
    raiseArmed_ = true;
    raised_.clear();
    for (const AnimatorController::Raise& r : s.raises) {
      Result<Transform*> child = transform().FindPath(r.child);
      if (!child) {
        world().log.Warning("animator on \"" + gameObject().name + "\": state \"" + s.name + "\" raises \"" + r.child +
                            "\": " + child.error().message);
        continue;
      }
      raised_.push_back({&(*child)->gameObject(), (*child)->localPosition(), r.height});
    }
  }
  const float t = SmoothStep01(normalizedTime());
  for (const Raised& r : raised_)
    if (SceneObject* o = r.object.get()) o->transform().SetLocalPosition(r.base + Vec3::Up() * (r.height * t));
}

void Animator::Advance(float dt) {
  Bind();
  if (!bound_) return;
  ApplyTriggers();
  // A negative speed counts as 0, so time never runs backwards.
  float step = dt * std::max(speed, 0.0f);
  stateTime_ += step;
  fade_ += step;
  if (previous_ >= 0) {
    const AnimatorController::State& p = bound_->states[static_cast<size_t>(previous_)];
    previousCycles_ += step * p.speed / p.length;
  }
  const AnimatorController::State& s = bound_->states[static_cast<size_t>(state_)];
  // At most one timed exit is taken per call, however long the step.
  if (s.exitTo >= 0 && stateTime_ >= s.exitAfter) {
    // The time past the exit carries into the next state, so timings don't drift with dt.
    float over = stateTime_ - s.exitAfter;
    // Pins the clock to the exit moment so the last raise and the outgoing cycle count are
    // measured there. The raise must come before Enter, which clears the raised list.
    stateTime_ = s.exitAfter;
    ApplyRaise();
    Enter(s.exitTo);
    stateTime_ = over;
  }
  ApplyRaise();
}

void Animator::HashState(Hasher& h) const {
  // Goes first because stateIndex binds, which brings the fields read directly below up to date.
  h.Add(stateIndex());
  h.Add(stateTime_);
  h.Add(previous_);
  h.Add(fade_);
  h.Add(lastTrigger_);
  h.Add(static_cast<int64_t>(pending_.size()));
  for (auto& p : pending_) h.Add(p);
  for (auto& f : floats_) {
    h.Add(f.first);
    h.Add(f.second);
  }
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller).Field("speed", &Animator::speed);
}

}  // namespace hue
