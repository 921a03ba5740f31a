#pragma once
#include "platform/physics/Collider.h"

namespace hue {

// A sphere; its radius scales by the largest axis of the lossy scale.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  ShapeKind kind() const override { return ShapeKind::Sphere; }
  Shape WorldShape() const override;
  Params params() const override;

  static void Reflect(TypeBuilder<SphereCollider>& t);
};

}  // namespace hue
