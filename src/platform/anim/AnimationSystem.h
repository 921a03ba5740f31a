#pragma once
// Steps every animator and aiming rig of a world in the animation phase, after the
// frame updates, sequences and particles, in creation order, so a seeded run plays the same way
// every time whatever order the game's components ran in.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/World.h"

namespace hue {

class World;
class Animator;
class AnimatorController;
class AimRig;

class AnimationSystem final : public WorldSystem {
 public:
  static constexpr Phase kPhase = Phase::Animation;
  explicit AnimationSystem(World& world) : world_(world) {}

  // The world's system.
  static AnimationSystem& Of(World& world) { return world.System<AnimationSystem>(); }

  void Add(Animator& a);
  void Remove(Animator& a);
  void Add(AimRig& r);
  void Remove(AimRig& r);
  void Step(float dt) override;

  // Logs once per world and controller that a trigger names no transition.
  void NoteUnknownTrigger(const AnimatorController& c, const std::string& trigger, const std::string& objectName);

  const std::vector<Animator*>& animators() const { return animators_; }

 private:
  World& world_;
  std::vector<Animator*> animators_;  // in the order they woke
  std::vector<AimRig*> rigs_;
  std::vector<Handle<Animator>> scratchAnimators_;
  std::vector<Handle<AimRig>> scratchRigs_;
  std::set<std::pair<const AnimatorController*, std::string>> noted_;
};

}  // namespace hue
