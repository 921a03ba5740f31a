#pragma once
// Plays an animation controller: named triggers move it between states, float
// parameters tune them. Triggers set during a frame are applied in the particle phase
// of that frame (after every frame update and sequence), in the order they were set,
// so the outcome does not depend on which component ran first. A trigger that no
// transition from the current state takes stays set until one does or it is reset.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

class AnimationSystem;

class Animator : public Component {
 public:
  static constexpr size_t kHistory = 16;

  std::shared_ptr<const AnimatorController> controller;
  float speed = 1;  // playback rate of every state

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(std::string_view name) const;
  void SetFloat(const std::string& name, float value);
  // The value set, else the controller's default, else 0.
  float GetFloat(std::string_view name) const;

  // The last trigger asked for (known to the controller or not) and the most recent
  // ones, oldest first; for tests and the headless runner.
  const std::string& lastTrigger() const { return lastTrigger_; }
  const std::deque<std::string>& triggerHistory() const { return history_; }

  // The state being played; -1 and "" without a controller.
  int stateIndex() const;
  const AnimatorController::State* currentState() const;
  const std::string& stateName() const;
  bool IsInState(std::string_view name) const { return currentState() && stateName() == name; }
  // Seconds played in the current state (scaled by `speed`).
  float stateTime() const { return stateTime_; }
  // Cycles played in the current state; a one-shot state stops at 1.
  float normalizedTime() const;

  // The state faded out of, its cycles played, and how far the fade is (1: done).
  int previousStateIndex() const { return previous_; }
  float previousNormalizedTime() const;
  float blendWeight() const;

  // One animation step: pending triggers, then time and timed exits. The world's
  // animation system calls it every frame for every active, enabled animator.
  void Advance(float dt);

  void Awake() override;
  void OnDestroy() override;
  ~Animator() override;
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Animator>& t);

 private:
  // Enters the controller's default state when the controller changed.
  void Bind() const;
  void Enter(int state);
  void ApplyTriggers();
  void ApplyRaise();
  float NormalizedOf(int state, float cycles) const;

  mutable const AnimatorController* bound_ = nullptr;
  mutable int state_ = -1;
  mutable float stateTime_ = 0;
  mutable int previous_ = -1;
  mutable float previousCycles_ = 0;
  mutable float fade_ = 0;
  std::vector<std::string> pending_;
  std::vector<std::pair<std::string, float>> floats_;
  std::string lastTrigger_;
  std::deque<std::string> history_;
  mutable bool raiseArmed_ = false;  // the current state's raises have found their children
  struct Raised {
    ObjectHandle object;
    Vec3 base;
    float height = 0;
  };
  std::vector<Raised> raised_;
  AnimationSystem* system_ = nullptr;
};

}  // namespace hue
