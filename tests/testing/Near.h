#pragma once
// "Close enough" for the game's maths types, written once so every test means the same
// by it: EXPECT_TRUE(Near(got, want, tol)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/Math.h"

namespace hue::test {

inline std::string Str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
// Red, green and blue: what a pixel shows.
inline std::string Str(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Every coordinate within `tol`.
inline ::testing::AssertionResult Near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Str(a) << " vs " << Str(b) << ", tolerance " << tol;
}

// Red, green and blue within `tol` (three steps of eight bits by default); alpha is left
// out, since pixels read back from the screen carry none worth comparing. A plain
// predicate, as pixel loops count with it: print the sides with Str where it fails.
inline bool Near(Color a, Color b, float tol = 3.0f / 255.0f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// The same hue at any brightness: shading scales a colour, so compare each colour over
// its brightest channel; a pixel darker than `minBright` shows no hue.
inline bool SameHue(Color p, Color c, float tol = 0.15f, float minBright = 0.2f) {
  const float pm = std::max({p.r, p.g, p.b}), cm = std::max({c.r, c.g, c.b});
  if (pm < minBright || cm <= 0) return false;
  return std::fabs(p.r / pm - c.r / cm) < tol && std::fabs(p.g / pm - c.g / cm) < tol &&
         std::fabs(p.b / pm - c.b / cm) < tol;
}

// The same rotation, whichever sign the quaternions carry.
inline ::testing::AssertionResult SameRotation(Quat a, Quat b, float tol = 1e-5f) {
  const float dot = Dot(a, b);
  if (std::fabs(std::fabs(dot) - 1.0f) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ, dot " << dot;
}

}  // namespace hue::test
