/*
 * Answers overlap, ray, containment and closest-point questions for world-space shapes. Spheres
 * and capsules reduce to distances from a core segment compared with a radius, while box tests
 * mostly move the other operand into the box's own frame, where it becomes [-h, h].
 * Shape::Overlaps picks the test by the pair of kinds, and Shape::Raycast solves each kind on its
 * own. Nothing is cached or shared, so results depend on the arguments and the shape's fields
 * alone.
 */
#include "platform/physics/Shape.h"

#include <cmath>
#include <limits>

namespace hue {

namespace {

// Serves as a limit both for direction components and for squared lengths, so a segment shorter
// than about 1e-6 is treated as a point.
constexpr float kParallel = 1e-12f;

// Projecting on the axes undoes the rotation only while they are unit length and perpendicular.
// Distances then survive the change of frame, so world radii can be compared with local results.
Vec3 Local(const Shape& box, Vec3 p) {
  Vec3 d = p - box.center;
  return {Dot(d, box.axes[0]), Dot(d, box.axes[1]), Dot(d, box.axes[2])};
}
Vec3 LocalDir(const Shape& box, Vec3 v) { return {Dot(v, box.axes[0]), Dot(v, box.axes[1]), Dot(v, box.axes[2])}; }
Vec3 ToWorld(const Shape& box, Vec3 l) {
  return box.center + box.axes[0] * l.x + box.axes[1] * l.y + box.axes[2] * l.z;
}

Vec3 ClampToBox(Vec3 p, Vec3 h) { return {Clamp(p.x, -h.x, h.x), Clamp(p.y, -h.y, h.y), Clamp(p.z, -h.z, h.z)}; }

// Clips the segment a + (b - a) s, s in [0, 1], against the box [-h, h]; true when anything is left.
bool SegmentTouchesBox(Vec3 a, Vec3 b, Vec3 h) {
  Vec3 d = b - a;
  float lo = 0, hi = 1;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces, the segment is either outside them all along or not limited
    // by them; dividing would give infinities or NaN.
    if (std::fabs(d[i]) < kParallel) {
      if (a[i] < -h[i] || a[i] > h[i]) return false;
      continue;
    }
    // With a = -3, b = 1 and h = 1 on this axis, d is 4 and the part inside runs from t1 = 0.5 to
    // t2 = 1.
    float t1 = (-h[i] - a[i]) / d[i];
    float t2 = (h[i] - a[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
    if (lo > hi) return false;
  }
  return true;
}

float PointBoxDistSq(Vec3 p, Vec3 h) { return (p - ClampToBox(p, h)).SqrLength(); }

// Squared distance from the segment ab to the box [-h, h]. Outside the box the nearest
// pair is an end point against the box or the segment against one of the 12 edges.
float SegmentBoxDistSq(Vec3 a, Vec3 b, Vec3 h) {
  // Has to come first: a segment piercing the middle of two faces touches the box, yet its ends
  // and all the edges are at a positive distance.
  if (SegmentTouchesBox(a, b, h)) return 0;
  float best = std::min(PointBoxDistSq(a, h), PointBoxDistSq(b, h));
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    for (int sj = -1; sj <= 1; sj += 2) {
      for (int sk = -1; sk <= 1; sk += 2) {
        // The edge runs along axis i, with j and k fixed at one of four sign pairs.
        Vec3 e0, e1;
        e0[i] = -h[i];
        e1[i] = h[i];
        e0[j] = e1[j] = h[j] * static_cast<float>(sj);
        e0[k] = e1[k] = h[k] * static_cast<float>(sk);
        Vec3 c1, c2;
        best = std::min(best, ClosestSegmentSegment(a, b, e0, e1, c1, c2));
      }
    }
  }
  return best;
}

// Separating axis test between two oriented boxes (15 axes).
bool BoxBox(const Shape& A, const Shape& B) {
  float R[3][3], AbsR[3][3];
  // A small bias keeps near-parallel edge pairs from producing a null cross axis.
  constexpr float kEps = 1e-6f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // R holds B's axes in A's frame, and t below holds the centre offset in that frame, so A's
      // half extents can be used directly.
      R[i][j] = Dot(A.axes[i], B.axes[j]);
      AbsR[i][j] = std::fabs(R[i][j]) + kEps;
    }
  Vec3 tw = B.center - A.center;
  float t[3] = {Dot(tw, A.axes[0]), Dot(tw, A.axes[1]), Dot(tw, A.axes[2])};
  const Vec3& a = A.halfExtents;
  const Vec3& b = B.halfExtents;
  for (int i = 0; i < 3; ++i) {
    float rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2];
    if (std::fabs(t[i]) > a[i] + rb) return false;
  }
  // B's face normals: the offset is projected on B's axis j, and A's extents are what needs
  // rotating.
  for (int j = 0; j < 3; ++j) {
    float ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j];
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + b[j]) return false;
  }
  // Cross products of A's axis i and B's axis j. They are not normalized, as both sides of the
  // comparison scale by the same length.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
      float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
      if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

Vec3 SegA(const Shape& c) { return c.center - c.halfSegment; }
Vec3 SegB(const Shape& c) { return c.center + c.halfSegment; }

// Sphere and capsule are a core segment (a point for the sphere) swept by a radius.
bool IsRound(const Shape& s) { return s.kind != ShapeKind::Box; }

bool RoundRound(const Shape& s, const Shape& o) {
  Vec3 c1, c2;
  float d2 = ClosestSegmentSegment(SegA(s), SegB(s), SegA(o), SegB(o), c1, c2);
  float r = s.radius + o.radius;
  return d2 <= r * r;
}

// A sphere needs just its centre tested, which spares it the edge loop of the capsule.
bool RoundBox(const Shape& round, const Shape& box) {
  float d2 = round.kind == ShapeKind::Sphere
                 ? PointBoxDistSq(Local(box, round.center), box.halfExtents)
                 : SegmentBoxDistSq(Local(box, SegA(round)), Local(box, SegB(round)), box.halfExtents);
  return d2 <= round.radius * round.radius;
}

// Solves t*t + 2*b*t + cc = 0 for the smaller root, which needs d of unit length. From 5 away,
// aimed at the centre of a sphere of radius 1: b = -5, cc = 24, disc = 1, t = 4.
bool RaySphere(Vec3 o, Vec3 d, Vec3 c, float r, float& t) {
  Vec3 m = o - c;
  float b = Dot(m, d);
  float cc = Dot(m, m) - r * r;
  if (cc < 0) return false;  // starts inside
  if (b > 0) return false;   // starts outside, pointing away
  float disc = b * b - cc;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  // The root can't be negative here except by rounding, for instance when starting on the surface.
  if (t < 0) t = 0;
  return true;
}

}  // namespace

// Because lo starts at 0, an origin inside the box gives an entry of 0, not a miss as in
// Shape::Raycast.
bool Aabb::RayEnter(Vec3 origin, Vec3 dir, float maxT, float& tEnter) const {
  float lo = 0, hi = maxT;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dir[i]) < kParallel) {
      if (origin[i] < min[i] || origin[i] > max[i]) return false;
      continue;
    }
    float inv = 1.0f / dir[i];
    float t1 = (min[i] - origin[i]) * inv;
    float t2 = (max[i] - origin[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
    if (lo > hi) return false;
  }
  tEnter = lo;
  return true;
}

// Finds the best s for the unbounded second line, derives t from it, and when t has to be clamped
// finds s again for that end point. Collinear segments 0..4 and 6..10: s starts at 0, t comes out
// as -1.5 and becomes 0, s then clamps to 1, and the squared distance is 4.
float ClosestSegmentSegment(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  float s = 0, t = 0;
  if (a <= kParallel && e <= kParallel) {
    s = t = 0;
  } else if (a <= kParallel) {
    t = Clamp01(f / e);
  } else {
    float c = Dot(d1, r);
    if (e <= kParallel) {
      s = Clamp01(-c / a);
    } else {
      float b = Dot(d1, d2);
      float denom = a * e - b * b;
      // Relative to a * e, so the parallel check doesn't depend on segment lengths. For parallel
      // lines any s will do as a start, since the clamping of t corrects it.
      s = denom > 1e-7f * a * e ? Clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = Clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = Clamp01((b - c) / a);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
  return (c1 - c2).SqrLength();
}

Vec3 ClosestPointOnSegment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float l2 = Dot(ab, ab);
  // Avoids dividing by zero, and lets spheres go through the same path as capsules.
  if (l2 <= kParallel) return a;
  return a + ab * Clamp01(Dot(p - a, ab) / l2);
}

Shape Shape::Sphere(Vec3 center, float radius) {
  Shape s;
  s.kind = ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

Shape Shape::Capsule(Vec3 a, Vec3 b, float radius) {
  Shape s;
  s.kind = ShapeKind::Capsule;
  s.center = (a + b) * 0.5f;
  s.halfSegment = (b - a) * 0.5f;
  s.radius = radius;
  return s;
}

// Local and the tests built on it count on perpendicular unit axes, so the rotation must be a unit
// quaternion; half extents must not be negative.
Shape Shape::Box(Vec3 center, Quat rotation, Vec3 halfExtents) {
  Shape s;
  s.kind = ShapeKind::Box;
  s.center = center;
  s.halfExtents = halfExtents;
  s.axes[0] = rotation * Vec3::Right();
  s.axes[1] = rotation * Vec3::Up();
  s.axes[2] = rotation * Vec3::Forward();
  return s;
}

Aabb Shape::Bounds() const {
  if (kind == ShapeKind::Box) {
    Vec3 e;
    // Sums how far each box axis reaches along world axis j. Half extents of 1 turned 45 degrees
    // about up reach 0.707 + 0.707 = 1.414 in x.
    for (int j = 0; j < 3; ++j)
      e[j] = std::fabs(axes[0][j]) * halfExtents.x + std::fabs(axes[1][j]) * halfExtents.y +
             std::fabs(axes[2][j]) * halfExtents.z;
    return {center - e, center + e};
  }
  Vec3 r{radius, radius, radius};
  Vec3 a = SegA(*this), b = SegB(*this);
  return {Min(a, b) - r, Max(a, b) + r};
}

bool Shape::Overlaps(const Shape& o) const {
  if (IsRound(*this) && IsRound(o)) return RoundRound(*this, o);
  if (IsRound(*this)) return RoundBox(*this, o);
  if (IsRound(o)) return RoundBox(o, *this);
  return BoxBox(*this, o);
}

bool Shape::Contains(Vec3 p) const {
  if (kind == ShapeKind::Box) {
    Vec3 l = Local(*this, p);
    return std::fabs(l.x) <= halfExtents.x && std::fabs(l.y) <= halfExtents.y && std::fabs(l.z) <= halfExtents.z;
  }
  return (p - ClosestPointOnSegment(p, SegA(*this), SegB(*this))).SqrLength() <= radius * radius;
}

Vec3 Shape::ClosestPoint(Vec3 p) const {
  if (kind == ShapeKind::Box) return ToWorld(*this, ClampToBox(Local(*this, p), halfExtents));
  Vec3 core = ClosestPointOnSegment(p, SegA(*this), SegB(*this));
  Vec3 d = p - core;
  float l2 = d.SqrLength();
  // Also keeps the division below from meeting a zero length.
  if (l2 <= radius * radius) return p;
  return core + d * (radius / std::sqrt(l2));
}

bool Shape::Raycast(Vec3 origin, Vec3 dir, float maxDistance, float& tOut, Vec3& normal) const {
  float best = std::numeric_limits<float>::infinity();
  Vec3 n;
  switch (kind) {
    case ShapeKind::Sphere: {
      float t;
      if (!RaySphere(origin, dir, center, radius, t)) return false;
      best = t;
      n = (origin + dir * t - center).Normalized();
      break;
    }
    case ShapeKind::Capsule: {
      Vec3 a = SegA(*this), b = SegB(*this);
      // Checked for the whole capsule, as a ray starting in the cylinder part but outside both end
      // spheres would otherwise hit one of them from within.
      if ((origin - ClosestPointOnSegment(origin, a, b)).SqrLength() < radius * radius) return false;
      // The capsule is the union of two end spheres and a cylinder; from outside, the
      // first entry into the union is the first entry into any of them.
      float t;
      if (RaySphere(origin, dir, a, radius, t) && t < best) {
        best = t;
        n = (origin + dir * t - a).Normalized();
      }
      if (RaySphere(origin, dir, b, radius, t) && t < best) {
        best = t;
        n = (origin + dir * t - b).Normalized();
      }
      Vec3 ab = b - a;
      float len = ab.Length();
      if (len > kParallel) {
        Vec3 u = ab / len;
        Vec3 m = origin - a;
        // Dropping the part along the axis leaves a circle problem in the plane across it.
        Vec3 dp = dir - u * Dot(dir, u);
        Vec3 mp = m - u * Dot(m, u);
        float A = Dot(dp, dp), B = Dot(mp, dp), C = Dot(mp, mp) - radius * radius;
        // A ray along the axis, or one starting within the endless cylinder but beyond an end, can
        // only enter through an end sphere.
        if (A > kParallel && C >= 0) {
          float disc = B * B - A * C;
          if (disc >= 0) {
            t = (-B - std::sqrt(disc)) / A;
            // Position of the hit along the axis; outside 0..len it lies on the endless cylinder
            // but not on the capsule.
            float s = Dot(m + dir * t, u);
            if (t >= 0 && s >= 0 && s <= len && t < best) {
              best = t;
              n = (origin + dir * t - (a + u * s)).Normalized();
            }
          }
        }
      }
      break;
    }
    case ShapeKind::Box: {
      Vec3 o = Local(*this, origin), d = LocalDir(*this, dir);
      const Vec3& h = halfExtents;
      // Starting at minus infinity, not 0, keeps a start inside the box recognizable by its
      // negative entry.
      float lo = -std::numeric_limits<float>::infinity(), hi = std::numeric_limits<float>::infinity();
      int axis = -1;
      float sign = 0;
      for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kParallel) {
          if (o[i] < -h[i] || o[i] > h[i]) return false;
          continue;
        }
        float t1 = (-h[i] - o[i]) / d[i];
        float t2 = (h[i] - o[i]) / d[i];
        float s = -1;  // entering through the -h face
        if (t1 > t2) {
          std::swap(t1, t2);
          s = 1;
        }
        // The face entered last is the one hit. On a tie, as at an edge, the lower axis keeps the
        // normal.
        if (t1 > lo) {
          lo = t1;
          axis = i;
          sign = s;
        }
        hi = std::min(hi, t2);
        if (lo > hi) return false;
      }
      if (axis < 0 || lo < 0) return false;  // starts inside
      best = lo;
      n = axes[axis] * sign;
      break;
    }
  }
  // The outputs are written only after this check, so a miss leaves the caller's values alone.
  if (!(best <= maxDistance)) return false;
  tOut = best;
  normal = n;
  return true;
}

}  // namespace hue
