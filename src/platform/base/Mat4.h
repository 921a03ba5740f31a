#pragma once
// A 4x4 matrix for the front end's view and projection, column-major like GL
// (m[column][row]), acting on column vectors: p' = M * p.
#include <cmath>

#include "platform/base/Math.h"

namespace hue {

struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 Identity() { return {}; }
  static Mat4 Zero() {
    Mat4 r;
    for (auto& c : r.m)
      for (float& v : c) v = 0;
    return r;
  }
  static Mat4 Translate(Vec3 t) {
    Mat4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
  }
  static Mat4 Scale(Vec3 s) {
    Mat4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
  }
  static Mat4 Rotate(Quat q) {
    Mat4 r;
    // Each column is where the rotation sends that axis, so q should be of unit length.
    Vec3 c0 = q * Vec3::Right(), c1 = q * Vec3::Up(), c2 = q * Vec3::Forward();
    r.m[0][0] = c0.x, r.m[0][1] = c0.y, r.m[0][2] = c0.z;
    r.m[1][0] = c1.x, r.m[1][1] = c1.y, r.m[1][2] = c1.z;
    r.m[2][0] = c2.x, r.m[2][1] = c2.y, r.m[2][2] = c2.z;
    return r;
  }
  // Scales first, then rotates, then moves, so the scale acts along the object's own axes.
  static Mat4 TRS(Vec3 t, Quat q, Vec3 s) { return Translate(t) * Rotate(q) * Scale(s); }

  // GL-style perspective: view space looks down -z, depth maps to [-1, 1].
  static Mat4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    Mat4 r = Zero();
    float f = 1.0f / portable::Tan(fovYDegrees * kDeg2Rad * 0.5f);
    r.m[0][0] = f / aspect;
    r.m[1][1] = f;
    // With zNear 1 and zFar 3 the two depth terms are -2 and -3: z = -1 gives -1 / 1 = -1, and z =
    // -3 gives 3 / 3 = 1.
    r.m[2][2] = (zFar + zNear) / (zNear - zFar);
    r.m[2][3] = -1.0f;
    r.m[3][2] = 2.0f * zFar * zNear / (zNear - zFar);
    return r;
  }

  Mat4 operator*(const Mat4& b) const {
    // Each element sums its four products in k order, from 0, as a dot product would;
    // the rows run innermost so the four of a column go side by side in one register.
    Mat4 r = Zero();
    for (int c = 0; c < 4; ++c) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const float bk = b.m[c][k];
        for (int row = 0; row < 4; ++row) acc[row] += m[k][row] * bk;
      }
      for (int row = 0; row < 4; ++row) r.m[c][row] = acc[row];
    }
    return r;
  }
  Vec4 operator*(Vec4 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
            m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
  }
  // A point with the projective divide.
  Vec3 MultiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
    return Vec3{r.x, r.y, r.z} / r.w;
  }
  // A point under an affine matrix (no divide).
  Vec3 MultiplyPoint3x4(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
    return {r.x, r.y, r.z};
  }
  Vec3 MultiplyVector(Vec3 v) const {
    Vec4 r = *this * Vec4{v.x, v.y, v.z, 0.0f};
    return {r.x, r.y, r.z};
  }
  const float* data() const { return &m[0][0]; }
};

}  // namespace hue
