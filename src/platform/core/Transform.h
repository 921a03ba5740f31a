#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

class SceneObject;
class TransformStore;

// Position, rotation and scale of a scene object, local to its parent. The world
// pose is cached and recomputed lazily after a change anywhere above it.
//
// The world keeps its transforms side by side (TransformStore): one cache line each
// holds what an every-frame move touches, and the links and the cached world pose lie
// in a block of their own, so a walk over many moving objects reads memory in order.
class alignas(64) Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& gameObject() const { return *cold_->owner; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    // Already dirty: the subtree is too, and nobody has read the version since it last
    // moved (reading makes the transform clean), so the change is already told (the
    // every-frame path).
    if (!dirty_) MarkDirty();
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

  Transform* parent() const { return cold_->parent; }
  // Re-parents; with worldPositionStays the world pose is kept, else the local one.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(cold_->children.size()); }
  Transform* GetChild(int i) const { return cold_->children.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return cold_->children; }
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
  friend class TransformStore;

  // What the frame seldom touches: the links and the cached world pose.
  struct Cold {
    explicit Cold(SceneObject& o) : owner(&o) {}
    SceneObject* owner;
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    Vec3 worldPosition;
    Quat worldRotation;
    Vec3 worldScale{1, 1, 1};
    // Columns of the world linear map: the local axes as they lie in the world, scaled.
    // Positions go through it, so a rotated child under a non-uniform scale lands right.
    Vec3 worldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  };

  explicit Transform(Cold& cold) : cold_(&cold) {}
  ~Transform() = default;

  void MarkDirty();
  void Recompute() const;
  void Detach();
  Vec3 ApplyLinear(Vec3 v) const;    // world linear map (rotation and scale) of a local vector
  Vec3 InverseLinear(Vec3 v) const;  // and back

  // One cache line: an every-frame move reads and writes nothing else.
  Vec3 localPosition_;
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  Cold* cold_;

 public:
  static inline uint64_t versionCounter_ = 1;  // shared by all transforms; only ever grows
};
static_assert(sizeof(Transform) == 64, "a transform's hot part is one cache line");

}  // namespace hue
