/*
 * Keeps the world reference; Step does nothing and Raycast reports no hit.
 */
#include "platform/Physics.h"

namespace hue {

Physics::Physics(World& world) : world_(world) {}
Physics::~Physics() = default;
void Physics::Step() {}
bool Physics::Raycast(Vec3, Vec3, float, uint32_t, RaycastHit&, bool) { return false; }

}  // namespace hue
