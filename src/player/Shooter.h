#pragma once
#include "platform/base/Math.h"

namespace hue {

// One arc of the spray: the launch velocity and how long the flight takes.
struct ShootData {
  constexpr ShootData(Vec3 velocity, float time) : Velocity(velocity), Time(time) {}
  Vec3 Velocity;  // world units per second
  float Time;     // seconds from launch to landing
};

// Solves the arc that leaves ShootPosition, tops out HeightAdd above the target (at
// least 0.5 above the higher end) and lands on TargetPosition under constant gravity.
// Needs a downward gravity; accuracy 1 is exact, lower values scatter the target by
// up to 3 * (1 - accuracy). Allocates nothing.
class Shooter {
 public:
  // Gravity is the vertical component of the world's gravity.
  static ShootData GetShootData(Vec3 ShootPosition, Vec3 TargetPosition, float HeightAdd, float accuracy);
  static ShootData GetShootData(Vec3 ShootPosition, Vec3 TargetPosition, float Gravity, float HeightAdd,
                                float accuracy);
};

}  // namespace hue
