/*
 * Builds the world sphere that Physics caches; a field that affects WorldShape must also be in
 * params(), or changing it goes unnoticed.
 */
#include "platform/physics/SphereCollider.h"

namespace hue {

Shape SphereCollider::WorldShape() const {
  const Transform& t = transform();
  Vec3 s = t.lossyScale();
  // Radius 0.5 under scale (1, 2, 3) gives 1.5.
  float r = std::max(radius, 0.0f) * MaxAbs(MaxAbs(s.x, s.y), s.z);
  return Shape::Sphere(t.TransformPoint(center), r);
}

Collider::Params SphereCollider::params() const {
  Params p;
  p.center = center;
  p.radius = radius;
  return p;
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &SphereCollider::radius);
}

}  // namespace hue
