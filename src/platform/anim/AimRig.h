#pragma once
// A procedural aiming rig: turns a bone (a child object) so that its forward (+z)
// points at a target, blended with its rest pose by `weight`. Disabling the rig puts
// the bone back at rest. It runs in the animation step, after the frame updates, so it
// aims at where the target is this frame.
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

class AnimationSystem;

class AimRig : public Component {
 public:
  float weight = 1;           // 0: rest pose, 1: fully on the target
  Vec3 target;                // world point aimed at when targetObject is unset
  ObjectHandle targetObject;  // aimed at when set
  ObjectHandle bone;          // the object turned; unset: this object's first child

  Vec3 AimPoint() const;
  SceneObject* Bone() const;

  // Turns the bone for this frame; the animation system calls it.
  void Apply();

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~AimRig() override;

  static void Reflect(TypeBuilder<AimRig>& t);

 private:
  void Restore();

  ObjectHandle restOf_;  // the bone whose rest rotation is kept
  Quat rest_;
  AnimationSystem* system_ = nullptr;
};

}  // namespace hue
