/*
 * Registers the collider with its world's physics while enabled, and casts rays against its
 * current shape directly.
 */
#include "platform/physics/Collider.h"

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace hue {

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() { world().System<Physics>().Add(*this); }
void Collider::OnDisable() { world().System<Physics>().Remove(*this); }

bool Collider::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
  Vec3 dir = direction.Normalized();
  // The negated comparison also turns away a NaN distance.
  if (dir.SqrLength() == 0 || !(maxDistance >= 0)) return false;
  float t;
  Vec3 n;
  if (!WorldShape().Raycast(origin, dir, maxDistance, t, n)) return false;
  // dir has unit length, so t is a world distance; on a miss `hit` stays untouched.
  hit.point = origin + dir * t;
  hit.normal = n;
  hit.distance = t;
  hit.collider = this;
  return true;
}

}  // namespace hue
