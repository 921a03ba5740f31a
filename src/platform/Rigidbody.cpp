/*
 * Holds the freeze flags of a body and tells the world's physics when a body appears or goes away.
 * The flags are plain reflected fields, so templates can set them.
 */
#include "platform/Rigidbody.h"

#include "platform/Physics.h"
#include "platform/World.h"

namespace hue {

void Rigidbody::FreezeAll() {
  freezePositionX = freezePositionY = freezePositionZ = true;
  freezeRotationX = freezeRotationY = freezeRotationZ = true;
}

// One free axis of the six is enough to make this false.
bool Rigidbody::AllFrozen() const {
  return freezePositionX && freezePositionY && freezePositionZ && freezeRotationX && freezeRotationY && freezeRotationZ;
}

// Colliders below look their body up again at the next physics step.
void Rigidbody::Awake() { world().physics().BodiesChanged(); }
// The world calls this only for components whose Awake ran, so the two notices pair up.
void Rigidbody::OnDestroy() { world().physics().BodiesChanged(); }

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
