/*
 * Turns a bone from its saved rest rotation towards the aim point, by the given weight. The rest
 * rotation is read when a bone is taken up, and both the blend and Restore start from it, so one
 * frame's turn does not build on the last. Awake registers the rig with the world's system, which
 * then calls Apply.
 */
#include "platform/anim/AimRig.h"

#include "platform/anim/AnimationSystem.h"
#include "platform/core/World.h"

namespace hue {

AimRig::~AimRig() {
  if (system_) system_->Remove(*this);
}

void AimRig::Awake() {
  system_ = &AnimationSystem::Of(world());
  system_->Add(*this);
}

void AimRig::OnDisable() { Restore(); }

void AimRig::OnDestroy() {
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

Vec3 AimRig::AimPoint() const {
  if (SceneObject* o = targetObject.get()) return o->transform().position();
  return target;
}

SceneObject* AimRig::Bone() const {
  if (SceneObject* b = bone.get()) return b;
  const Transform& t = transform();
  return t.childCount() > 0 ? &t.GetChild(0)->gameObject() : nullptr;
}

void AimRig::Restore() {
  if (SceneObject* b = restOf_.get()) b->transform().SetLocalRotation(rest_);
  restOf_.reset();
}

void AimRig::Apply() {
  SceneObject* b = Bone();
  if (!b) return;
  // On a change of bone the old one is put back first, while rest_ still holds its rotation.
  if (restOf_.get() != b) {
    Restore();
    restOf_ = b;
    rest_ = b->transform().localRotation();
  }
  Transform& bt = b->transform();
  Vec3 dir = AimPoint() - bt.position();
  Quat aimLocal = rest_;
  if (dir.SqrLength() > 1e-10f) {
    // LookRotation gives a world rotation; the parent's inverse makes it local, as rest_ is.
    Quat parent = bt.parent() ? bt.parent()->rotation() : Quat::Identity();
    aimLocal = parent.Inverse() * Quat::LookRotation(dir);
  }
  bt.SetLocalRotation(Lerp(rest_, aimLocal, Clamp01(weight)));
}

void AimRig::Reflect(TypeBuilder<AimRig>& t) {
  t.Field("weight", &AimRig::weight)
      .Field("target", &AimRig::target)
      .Field("targetObject", &AimRig::targetObject)
      .Field("bone", &AimRig::bone);
}

}  // namespace hue
