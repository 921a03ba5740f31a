/*
 * Keeps local position, rotation and scale as the source of truth and derives world values from
 * them on demand. Setters write a local value and mark the subtree dirty; getters recompute
 * through the parents and cache the result. Parent and child links are raw pointers that must
 * agree on both sides, which is why Detach and SetParent change them together.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <atomic>

#include "platform/SceneObject.h"

namespace hue {

namespace {
// One counter serves all transforms, so a version value is not handed out twice.
uint64_t NextVersion() {
  static uint64_t counter = 1;
  return ++counter;
}
// An axis scaled to nearly zero inverts to 0 instead of infinity: (2, 0, 4) gives (0.5, 0, 0.25).
Vec3 SafeInverseScale(Vec3 s) {
  auto inv = [](float v) { return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f; };
  return {inv(s.x), inv(s.y), inv(s.z)};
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
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::Recompute() const {
  if (!dirty_) return;
  if (parent_) {
    // The parent must be current first, since its cached world values are read below. With an
    // unrotated parent at (10, 0, 0) and scale 2, a local (1, 0, 0) lands at (12, 0, 0).
    parent_->Recompute();
    worldScale_ = Scale(parent_->worldScale_, localScale_);
    worldRotation_ = (parent_->worldRotation_ * localRotation_).Normalized();
    worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * Scale(parent_->worldScale_, localPosition_);
  } else {
    worldScale_ = localScale_;
    worldRotation_ = localRotation_;
    worldPosition_ = localPosition_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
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
  return worldPosition_;
}
Quat Transform::rotation() const {
  Recompute();
  return worldRotation_;
}
Vec3 Transform::lossyScale() const {
  Recompute();
  return worldScale_;
}

void Transform::SetPosition(Vec3 p) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
  } else {
    localPosition_ = p;
  }
  MarkDirty();
}

void Transform::SetRotation(Quat q) {
  localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q.Normalized();
  MarkDirty();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Recompute();
  return worldPosition_ + worldRotation_ * Scale(worldScale_, local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Recompute();
  // Undoes TransformPoint in reverse order: translation, then rotation, then scale.
  return Scale(SafeInverseScale(worldScale_), worldRotation_.Inverse() * (world - worldPosition_));
}

// Cuts both links but leaves the cached world values and dirty flag alone; SetParent does that
// work itself.
void Transform::Detach() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // Refuse cycles: a transform can't go under its own descendant.
  for (Transform* p = newParent; p; p = p->parent_) {
    assert(p != this && "re-parenting under a descendant");
    if (p == this) return;
  }
  // These must be read before Detach, while the old parent still defines them.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  Detach();
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  if (worldPositionStays) {
    if (newParent) {
      localPosition_ = newParent->InverseTransformPoint(wp);
      localRotation_ = (newParent->rotation().Inverse() * wr).Normalized();
      localScale_ = Scale(ws, SafeInverseScale(newParent->lossyScale()));
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  dirty_ = false;  // force the walk below to reach every descendant
  MarkDirty();
  owner_->OnHierarchyChanged();
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  // The clamp follows the removal, so with three siblings an index of 99 becomes 2, the last
  // place.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// Walks one child name per path part, so "A/B" finds B under A. An empty path returns this
// transform. The first child with a matching name is taken with no backtracking, so a second "A"
// is not searched.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

}  // namespace hue
