#include "platform/BoxCollider.h"
#include "platform/Camera.h"
#include "platform/CapsuleCollider.h"
#include "platform/LineRenderer.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SphereCollider.h"
#include "platform/SpriteRenderer.h"

namespace hue {

void RegisterPlatformTypes() {
  // Platform component types register their template fields here.
  TypeRegistry::Global().Register<BoxCollider>("BoxCollider");
  TypeRegistry::Global().Register<SphereCollider>("SphereCollider");
  TypeRegistry::Global().Register<CapsuleCollider>("CapsuleCollider");
  TypeRegistry::Global().Register<Rigidbody>("Rigidbody");
  TypeRegistry::Global().Register<Camera>("Camera");
  TypeRegistry::Global().Register<ParticleEmitter>("ParticleEmitter");
  TypeRegistry::Global().Register<MeshRenderer>("MeshRenderer");
  TypeRegistry::Global().Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  TypeRegistry::Global().Register<SpriteRenderer>("SpriteRenderer");
  TypeRegistry::Global().Register<LineRenderer>("LineRenderer");
}

}  // namespace hue
