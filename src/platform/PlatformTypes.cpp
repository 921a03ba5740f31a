#include "platform/AimRig.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/BoxCollider.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/CapsuleCollider.h"
#include "platform/Image.h"
#include "platform/LineRenderer.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SphereCollider.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/TextSetter.h"
#include "platform/UIRect.h"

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
  TypeRegistry::Global().Register<UIRect>("UIRect");
  TypeRegistry::Global().Register<Canvas>("Canvas");
  TypeRegistry::Global().Register<Image>("Image");
  TypeRegistry::Global().Register<Text>("Text");
  TypeRegistry::Global().Register<Button>("Button");
  TypeRegistry::Global().Register<TextSetter>("TextSetter");
  TypeRegistry::Global().Register<Animator>("Animator");
  TypeRegistry::Global().Register<AimRig>("AimRig");
  TypeRegistry::Global().Register<AudioSource>("AudioSource");
}

}  // namespace hue
