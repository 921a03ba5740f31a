#pragma once
#include <cstddef>

namespace hue {

// The frame's phases, in the order World::Step runs them.
enum class Phase { Input, Physics, Start, Update, Sequences, Particles, Animation, Audio, EndOfFrame, Count };
const char* PhaseName(Phase p);

// A runtime system the world owns (the scheduler, physics, particles, animation, audio).
// A system type names its phase as `static constexpr Phase kPhase` and is made from the
// world on first use through World::System<T>(); the world steps it in that phase and
// destroys it after its objects.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void Step(float dt) = 0;
};

namespace detail {
size_t NextSystemSlot();
// One small index per system type, so the world's lookup is an array read.
template <class T>
size_t SystemSlot() {
  static const size_t slot = NextSystemSlot();
  return slot;
}
size_t NextComponentTypeSlot();
// One small index per component type searched for, for the world's lists by type.
template <class T>
size_t ComponentTypeSlot() {
  static const size_t slot = NextComponentTypeSlot();
  return slot;
}
}  // namespace detail

}  // namespace hue
