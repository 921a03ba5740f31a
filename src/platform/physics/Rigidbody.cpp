/*
 * Keeps the body's freeze settings and tells Physics when a body appears or goes, by raising a
 * generation number that makes its proxies drop their cached body at the next sync.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace hue {

void Rigidbody::FreezeAll() {
  freezePositionX = freezePositionY = freezePositionZ = true;
  freezeRotationX = freezeRotationY = freezeRotationZ = true;
}

bool Rigidbody::AllFrozen() const {
  return freezePositionX && freezePositionY && freezePositionZ && freezeRotationX && freezeRotationY && freezeRotationZ;
}

// Colliders below look their body up again at the next physics step.
void Rigidbody::Awake() { world().System<Physics>().BodiesChanged(); }
// Without this, proxies would keep the old body pointer and go on counting as dynamic, since
// nothing else in this class raises the generation.
void Rigidbody::OnDestroy() { world().System<Physics>().BodiesChanged(); }

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("isKinematic", &Rigidbody::isKinematic)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("freezePositionX", &Rigidbody::freezePositionX)
      .Field("freezePositionY", &Rigidbody::freezePositionY)
      .Field("freezePositionZ", &Rigidbody::freezePositionZ)
      .Field("freezeRotationX", &Rigidbody::freezeRotationX)
      .Field("freezeRotationY", &Rigidbody::freezeRotationY)
      .Field("freezeRotationZ", &Rigidbody::freezeRotationZ);
}

}  // namespace hue
