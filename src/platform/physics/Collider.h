#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Shape.h"

namespace hue {

class Rigidbody;
struct RaycastHit;

// A collision volume on its object's layer: a trigger or solid. Its world shape
// follows the transform (position, rotation, lossy scale). It takes part in
// physics while it is enabled on an active object.
class Collider : public Component {
 public:
  Vec3 center;  // local centre of the shape
  bool isTrigger = false;

  // The body on this object or the nearest ancestor, if any.
  Rigidbody* attachedRigidbody() const;
  // Registered with the physics world (enabled on an active object).
  bool registered() const { return proxy_ >= 0; }

  virtual ShapeKind kind() const = 0;
  // The world-space shape for the transform as it is now.
  virtual Shape WorldShape() const = 0;
  Aabb bounds() const { return WorldShape().Bounds(); }
  // A ray against this collider alone, whatever its layer.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);
  Vec3 ClosestPoint(Vec3 p) const { return WorldShape().ClosestPoint(p); }

  // What the shape is built from, so physics can tell when a field was changed.
  struct Params {
    Vec3 center, size;
    float radius = 0, height = 0;
    int direction = 0;
    bool operator==(const Params&) const = default;
  };
  virtual Params params() const = 0;

 protected:
  void OnEnable() final;
  void OnDisable() final;
  // The fields every collider type has.
  template <class T>
  static void ReflectCollider(TypeBuilder<T>& t) {
    t.template Field<Vec3>("center", &Collider::center).template Field<bool>("isTrigger", &Collider::isTrigger);
  }
  // Largest absolute component, the factor radii scale by.
  static float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

 private:
  friend class Physics;
  int proxy_ = -1;  // slot in Physics, -1 when not registered
};

}  // namespace hue
