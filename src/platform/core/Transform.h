#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

class SceneObject;

// Position, rotation and scale of a scene object, local to its parent. The world
// pose is cached and recomputed lazily after a change anywhere above it.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    // Already dirty: the subtree is too, so only the version moves (the every-frame path).
    if (dirty_)
      version_ = ++versionCounter_;
    else
      MarkDirty();
  }
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetPositionAndRotation(Vec3 p, Quat q);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  void SetForward(Vec3 f) { SetRotation(Quat::LookRotation(f)); }
  void LookAt(Vec3 target, Vec3 up = Vec3::Up());
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return rotation().Inverse() * world; }

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, else the local one.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  Transform* root();
  bool IsChildOf(const Transform& other) const;
  // Finds a descendant by a "A/B/C" path of child names (core/ObjectPath.h has the
  // rule); null when there is none or the path is ambiguous.
  Transform* Find(std::string_view path) const;
  // The same, saying why when there is no single match.
  Result<Transform*> FindPath(std::string_view path) const;

  // Bumped whenever this transform's world pose may have changed. Reading it brings
  // the pose up to date, so the next change above is seen here too.
  uint64_t version() const {
    Recompute();
    return version_;
  }

 private:
  friend class SceneObject;
  friend class World;
  void MarkDirty();
  void Recompute() const;
  void Detach();
  Vec3 ApplyLinear(Vec3 v) const;    // world linear map (rotation and scale) of a local vector
  Vec3 InverseLinear(Vec3 v) const;  // and back

  // What an every-frame move touches comes first, so it shares a cache line with the
  // object's header.
  SceneObject* owner_;
  uint64_t version_ = 1;
  Vec3 localPosition_;
  mutable bool dirty_ = true;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  mutable Vec3 worldScale_{1, 1, 1};
  // Columns of the world linear map: the local axes as they lie in the world, scaled.
  // Positions go through it, so a rotated child under a non-uniform scale lands right.
  mutable Vec3 worldAxes_[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

 public:
  static inline uint64_t versionCounter_ = 1;  // shared by all transforms; only ever grows
};

}  // namespace hue
