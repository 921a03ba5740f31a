/*
 * Splits the ballistic arc at its apex: the rise and fall times add up to the flight time, which
 * sets the constant horizontal speed.
 */
#include "player/Shooter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace hue {

ShootData Shooter::GetShootData(Vec3 ShootPosition, Vec3 TargetPosition, float HeightAdd, float accuracy) {
  return GetShootData(ShootPosition, TargetPosition, World::Current().gravity.y, HeightAdd, accuracy);
}

ShootData Shooter::GetShootData(Vec3 ShootPosition, Vec3 TargetPosition, float Gravity, float HeightAdd,
                                float accuracy) {
  Vec3 offset{};
  // Exact aim skips the draw and so takes nothing from the world's random sequence.
  if (accuracy != 1.0f) offset = World::Current().random.InsideUnitSphere() * (1.0f - accuracy) * 3.0f;
  const Vec3 d = TargetPosition + offset - ShootPosition;
  // The apex clears the higher end by at least half a unit.
  const float h = std::max(HeightAdd, std::fabs(d.y) + 0.5f);
  // Height above the launch point: d.y = -2 with HeightAdd 1 gives h = 2.5 and apex = 0.5.
  const float apex = d.y + h;
  const float tUp = std::sqrt(-2.0f * apex / Gravity);
  const float tDown = std::sqrt(2.0f * (d.y - apex) / Gravity);
  const float vy = std::sqrt(-2.0f * Gravity * apex);
  const float t = tUp + tDown;
  return ShootData({d.x / t, vy, d.z / t}, t);
}

}  // namespace hue
