/*
 * Turns a radius, a full height and an axis index into a world capsule given by two cap centres
 * and a radius.
 */
#include "platform/physics/CapsuleCollider.h"

namespace hue {

Shape CapsuleCollider::WorldShape() const {
  const Transform& t = transform();
  Vec3 s = t.lossyScale();
  // An axis outside 0..2 reads as the default, y.
  int axis = direction >= 0 && direction <= 2 ? direction : 1;
  Vec3 local;
  local[axis] = 1;
  // The two axes across the capsule set the radius, and the larger scale wins: radius 0.5 at scale
  // (2, 1, 3) along y gives 1.5.
  float r = std::max(radius, 0.0f) * MaxAbs(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  float h = std::max(std::fabs(height * s[axis]), 2.0f * r);
  // Height 2 in that example is raised to 3, leaving a half length of 0: a sphere.
  Vec3 half = (t.rotation() * local) * (h * 0.5f - r);
  Vec3 c = t.TransformPoint(center);
  return Shape::Capsule(c - half, c + half, r);
}

Collider::Params CapsuleCollider::params() const {
  Params p;
  p.center = center;
  p.radius = radius;
  p.height = height;
  p.direction = direction;
  return p;
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

}  // namespace hue
