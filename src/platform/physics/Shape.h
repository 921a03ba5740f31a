#pragma once
// World-space collision shapes (sphere, capsule, oriented box) and the exact tests
// between them: overlap, ray entry, closest point and bounds.
#include "platform/base/Math.h"

namespace hue {

struct Aabb {
  Vec3 min, max;

  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  bool Contains(const Aabb& o) const {
    return min.x <= o.min.x && min.y <= o.min.y && min.z <= o.min.z && max.x >= o.max.x && max.y >= o.max.y &&
           max.z >= o.max.z;
  }
  Aabb Fattened(float margin) const {
    Vec3 m{margin, margin, margin};
    return {min - m, max + m};
  }
  float SurfaceArea() const {
    Vec3 d = max - min;
    return 2.0f * (d.x * d.y + d.y * d.z + d.z * d.x);
  }
  static Aabb Union(const Aabb& a, const Aabb& b) { return {Min(a.min, b.min), Max(a.max, b.max)}; }
  // Entry parameter of the ray origin + dir * t into the box within [0, maxT]; false when it misses.
  bool RayEnter(Vec3 origin, Vec3 dir, float maxT, float& tEnter) const;
};

enum class ShapeKind { Sphere, Capsule, Box };

struct Shape {
  ShapeKind kind = ShapeKind::Sphere;
  Vec3 center;
  float radius = 0;  // sphere, capsule
  Vec3 halfSegment;  // capsule: the core segment runs center - halfSegment .. center + halfSegment
  Vec3 halfExtents;  // box
  Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};  // box: its local x, y, z in world space

  static Shape Sphere(Vec3 center, float radius);
  static Shape Capsule(Vec3 a, Vec3 b, float radius);
  static Shape Box(Vec3 center, Quat rotation, Vec3 halfExtents);

  Aabb Bounds() const;
  // Touching counts as overlapping.
  bool Overlaps(const Shape& o) const;
  // Nearest entry of the ray origin + dir * t (dir of unit length) with t in [0, maxDistance].
  // A ray that starts inside the shape does not hit it.
  bool Raycast(Vec3 origin, Vec3 dir, float maxDistance, float& t, Vec3& normal) const;
  bool Contains(Vec3 p) const;
  // The point of the shape nearest to p (p itself when inside).
  Vec3 ClosestPoint(Vec3 p) const;
};

// Squared distance between segments p1q1 and p2q2, with the closest points.
float ClosestSegmentSegment(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2);
Vec3 ClosestPointOnSegment(Vec3 p, Vec3 a, Vec3 b);

}  // namespace hue
