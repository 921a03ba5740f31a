#pragma once
#include "platform/physics/Collider.h"

namespace hue {

// A capsule along one local axis (`direction` 0, 1, 2 for x, y, z). `height` is the
// full length including both caps; it never gets shorter than the two caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  ShapeKind kind() const override { return ShapeKind::Capsule; }
  Shape WorldShape() const override;
  Params params() const override;

  static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace hue
