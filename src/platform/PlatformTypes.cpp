/*
 * Enters the platform's component classes in the global type registry, each under a string that
 * equals its class name. Templates name components by these strings, so they act as a data format
 * as well as code.
 */
#include "platform/PlatformTypes.h"
#include "platform/anim/AimRig.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflection.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextSetter.h"
#include "platform/ui/UIRect.h"

namespace hue {

// The World constructor calls this for each world it builds, so the whole list runs again whenever
// another world is made in the same process. What is added here has to tolerate that repetition.
void RegisterPlatformTypes() {
  // Platform component types register their template fields here.
  TypeRegistry::Global().Register<BoxCollider>("BoxCollider");
  // A new platform component needs its header included above and a line in this list. Changing a
  // string, even with the class untouched, breaks templates that still use the old one.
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
