#pragma once
#include "platform/physics/Collider.h"

namespace hue {

// An oriented box: `size` along the object's local axes, scaled by the lossy scale.
class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};

  ShapeKind kind() const override { return ShapeKind::Box; }
  Shape WorldShape() const override;
  Params params() const override;

  static void Reflect(TypeBuilder<BoxCollider>& t);
};

}  // namespace hue
