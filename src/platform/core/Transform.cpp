/*
 * Keeps a cached world pose for each transform on top of its local one. Setters store local values
 * and call MarkDirty, which flags the subtree; readers call Recompute, which refreshes the
 * ancestors first. World-space setters convert through the parent's pose before storing. Positions
 * go through the full world axes, shear included, while world rotation and scale are kept beside
 * them.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/core/ObjectPath.h"
#include "platform/core/SceneObject.h"

namespace hue {

namespace {
uint64_t NextVersion() { return ++Transform::versionCounter_; }
// A scale of 0 gets the inverse 0, so the coordinate drops out and no infinity spreads: {2, 0, 4}
// gives {0.5, 0, 0.25}.
Vec3 SafeInverseScale(Vec3 s) {
  auto inv = [](float v) { return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f; };
  return {inv(s.x), inv(s.y), inv(s.z)};
}
constexpr Vec3 kUnit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The length of a world axis, negative when it points against the rotated axis (a mirror).
float SignedLength(Vec3 axis, Vec3 rotatedUnit) {
  float l = axis.Length();
  return Dot(axis, rotatedUnit) < 0 ? -l : l;
}
}  // namespace

void Transform::MarkDirty() {
  // A dirty transform's whole subtree is dirty already, so the walk stops there.
  if (dirty_) {
    version_ = NextVersion();
    return;
  }
  dirty_ = true;
  version_ = NextVersion();
  for (Transform* c : cold_->children) c->MarkDirty();
}

void Transform::Recompute() const {
  if (!dirty_) return;
  Cold& w = *cold_;
  if (const Transform* p = w.parent) {
    // The parent must be clean first: its pose is used below, and a clean child under a dirty
    // parent would break the rule that lets MarkDirty stop early.
    p->Recompute();
    w.worldRotation = (p->cold_->worldRotation * localRotation_).Normalized();
    w.worldPosition = p->cold_->worldPosition + p->ApplyLinear(localPosition_);
    for (int i = 0; i < 3; ++i) {
      // Under a parent scaled {2, 1, 1}, a child turned 90 degrees about z has its x axis along
      // the parent's y (length 1) and its y axis along the parent's -x (length 2), so its world
      // scale is {1, 2, 1}.
      w.worldAxes[i] = p->ApplyLinear(localRotation_ * (kUnit[i] * localScale_[i]));
      // The size along this object's own axis (the axes lean when a parent's scale shears them).
      w.worldScale[i] = SignedLength(w.worldAxes[i], w.worldRotation * kUnit[i]);
    }
  } else {
    w.worldScale = localScale_;
    w.worldRotation = localRotation_;
    w.worldPosition = localPosition_;
    for (int i = 0; i < 3; ++i) w.worldAxes[i] = localRotation_ * (kUnit[i] * localScale_[i]);
  }
  dirty_ = false;
}

Vec3 Transform::ApplyLinear(Vec3 v) const {
  const Vec3* axes = cold_->worldAxes;
  return axes[0] * v.x + axes[1] * v.y + axes[2] * v.z;
}

// Solves for the local vector by Cramer's rule, with cross products of the axes. Axes of length 2,
// 3 and 4 along x, y and z have det 24 and take {2, 3, 4} back to {1, 1, 1}. When det is near 0,
// the fallback undoes rotation and scale separately and ignores shear.
Vec3 Transform::InverseLinear(Vec3 v) const {
  const Vec3 &a = cold_->worldAxes[0], &b = cold_->worldAxes[1], &c = cold_->worldAxes[2];
  Vec3 bc = Cross(b, c);
  float det = Dot(a, bc);
  if (std::fabs(det) > 1e-12f) return Vec3{Dot(bc, v), Dot(Cross(c, a), v), Dot(Cross(a, b), v)} / det;
  // A collapsed axis (scale 0): the others still answer.
  return Scale(SafeInverseScale(cold_->worldScale), cold_->worldRotation.Inverse() * v);
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q.Normalized();
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

Vec3 Transform::position() const {
  Recompute();
  return cold_->worldPosition;
}
Quat Transform::rotation() const {
  Recompute();
  return cold_->worldRotation;
}
Vec3 Transform::lossyScale() const {
  Recompute();
  return cold_->worldScale;
}

void Transform::SetPosition(Vec3 p) {
  if (cold_->parent) {
    localPosition_ = cold_->parent->InverseTransformPoint(p);
  } else {
    localPosition_ = p;
  }
  MarkDirty();
}

void Transform::SetRotation(Quat q) {
  localRotation_ = cold_->parent ? (cold_->parent->rotation().Inverse() * q).Normalized() : q.Normalized();
  MarkDirty();
}

// The order is free: each call converts through the parent's pose and needs nothing from the
// other.
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // A target closer than 1e-6 gives no usable direction, so the rotation stays as it is.
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Recompute();
  return cold_->worldPosition + ApplyLinear(local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Recompute();
  return InverseLinear(world - cold_->worldPosition);
}

// Only unlinks. Local values and the dirty flag are left alone, so SetParent has to mark the
// subtree afterwards. The remaining siblings keep their order.
void Transform::Detach() {
  if (!cold_->parent) return;
  auto& sib = cold_->parent->cold_->children;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  cold_->parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == cold_->parent) return;
  // Refuse cycles: a transform can't go under its own descendant.
  for (Transform* p = newParent; p; p = p->cold_->parent) {
    // With asserts compiled out, the call returns and leaves the hierarchy as it was.
    assert(p != this && "re-parenting under a descendant");
    if (p == this) return;
  }
  // Read before Detach, while the old parent still defines the world pose.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  Detach();
  cold_->parent = newParent;
  // The newcomer becomes the last sibling.
  if (newParent) newParent->cold_->children.push_back(this);
  if (worldPositionStays) {
    if (newParent) {
      localPosition_ = newParent->InverseTransformPoint(wp);
      localRotation_ = (newParent->rotation().Inverse() * wr).Normalized();
      // The same size along each own axis, seen through the new parent's scale.
      for (int i = 0; i < 3; ++i) {
        // Needs the new localRotation_ from above. If the new parent stretches this axis by 2 and
        // the world size was 3, the local scale becomes 1.5; an axis the parent has collapsed gets
        // 0.
        float through = SignedLength(newParent->ApplyLinear(localRotation_ * kUnit[i]), wr * kUnit[i]);
        localScale_[i] = std::fabs(through) > 1e-12f ? ws[i] / through : 0.0f;
      }
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  dirty_ = false;  // force the walk below to reach every descendant
  MarkDirty();
  // Told last, when links, local pose and dirty flags are all in place.
  cold_->owner->OnHierarchyChanged();
}

int Transform::GetSiblingIndex() const {
  if (!cold_->parent) return 0;
  auto& sib = cold_->parent->cold_->children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The index counts places after this transform has been taken out: in A, B, C, moving A to 1 gives
// B, A, C. Values out of range go to the nearest end, and a root ignores the call. No pose depends
// on sibling order, so nothing is marked dirty.
void Transform::SetSiblingIndex(int index) {
  if (!cold_->parent) return;
  auto& sib = cold_->parent->cold_->children;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->cold_->parent) t = t->cold_->parent;
  return t;
}

// A transform counts as a child of itself, since the walk starts at this.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->cold_->parent)
    if (t == &other) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const { return FindPath(path).value_or(nullptr); }

Result<Transform*> Transform::FindPath(std::string_view path) const {
  return WalkObjectPath(
      const_cast<Transform*>(this), path,
      [](const Transform& t) -> const std::vector<Transform*>& { return t.cold_->children; },
      [](const Transform& t) -> const std::string& { return t.cold_->owner->name; });
}

}  // namespace hue
