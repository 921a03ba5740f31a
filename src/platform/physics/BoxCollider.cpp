/*
 * Builds a world-space oriented box from the local centre and size, and reports both as its
 * params.
 */
#include "platform/physics/BoxCollider.h"

namespace hue {

Shape BoxCollider::WorldShape() const {
  const Transform& t = transform();
  Vec3 s = t.lossyScale();
  // Half extents must not go negative under a mirroring scale: size 2 at scale -3 gives 3.
  Vec3 half{std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
  return Shape::Box(t.TransformPoint(center), t.rotation(), half);
}

Collider::Params BoxCollider::params() const {
  Params p;
  p.center = center;
  p.size = size;
  return p;
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCollider(t);
  t.Field("size", &BoxCollider::size);
}

}  // namespace hue
