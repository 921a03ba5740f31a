#include "platform/base/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace hue {
namespace {

// Distance in units in the last place between two finite floats of one sign.
int64_t Ulps(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // A negative float has its sign bit set and its integer image runs backwards. Subtracting from
  // the minimum turns it into minus the magnitude bits, so -0.0f becomes 0 like +0.0f and
  // neighbouring floats differ by 1.
  if (ia < 0) ia = std::numeric_limits<int32_t>::min() - ia;
  if (ib < 0) ib = std::numeric_limits<int32_t>::min() - ib;
  return std::llabs(static_cast<int64_t>(ia) - ib);
}

// Every function against the C library's double result rounded to float, over a
// sweep of arguments: at most one unit in the last place apart.
TEST(PortableMath, AgreesWithTheTrueValueWithinOneUlp) {
  struct Case {
    const char* name;
    float (*mine)(float);
    double (*truth)(double);
    float lo, hi;
  };
  const Case cases[] = {
      {"Sin", portable::Sin, [](double x) { return std::sin(x); }, -100.0f, 100.0f},
      {"Cos", portable::Cos, [](double x) { return std::cos(x); }, -100.0f, 100.0f},
      {"Tan", portable::Tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
      {"Asin", portable::Asin, [](double x) { return std::asin(x); }, -1.0f, 1.0f},
      {"Atan", portable::Atan, [](double x) { return std::atan(x); }, -50.0f, 50.0f},
      {"Exp", portable::Exp, [](double x) { return std::exp(x); }, -80.0f, 80.0f},
      {"Exp2", portable::Exp2, [](double x) { return std::exp2(x); }, -120.0f, 120.0f},
      {"Log", portable::Log, [](double x) { return std::log(x); }, 1e-6f, 1e6f},
      {"Log2", portable::Log2, [](double x) { return std::log2(x); }, 1e-6f, 1e6f},
  };
  for (const Case& c : cases) {
    const int n = 20001;
    int64_t worst = 0;
    float worstAt = 0;
    for (int i = 0; i < n; ++i) {
      // Both ends are included: for -100..100 the step is 200 / 20000 = 0.01, and i = 10000 lands
      // on 0.
      const float x = c.lo + (c.hi - c.lo) * static_cast<float>(i) / static_cast<float>(n - 1);
      const float want = static_cast<float>(c.truth(x));
      const float got = c.mine(x);
      // Near a zero of the function the relative error means nothing: compare absolutely.
      if (std::fabs(want) < 1e-6f) {
        // Small results far from a zero come here too, such as Exp below about -13.8, where e^x
        // drops under 1e-6.
        EXPECT_NEAR(got, want, 1e-7f) << c.name << "(" << x << ")";
        continue;
      }
      const int64_t u = Ulps(got, want);
      if (u > worst) worst = u, worstAt = x;
    }
    EXPECT_LE(worst, 1) << c.name << " is " << worst << " ulps off at " << worstAt;
  }
}

// SinCos is Sin and Cos bit for bit, in every quadrant, far out, and at the edges.
TEST(PortableMath, SinCosGivesTheBitsOfSinAndCos) {
  auto same = [](float x) {
    float s = 0, c = 0;
    portable::SinCos(x, s, c);
    const float ws = portable::Sin(x), wc = portable::Cos(x);
    if (std::isnan(ws)) return std::isnan(s) && std::isnan(c) && std::isnan(wc);
    return std::memcmp(&s, &ws, 4) == 0 && std::memcmp(&c, &wc, 4) == 0;
  };
  for (int i = -40000; i <= 40000; ++i) {
    const float x = static_cast<float>(i) * 0.00125f;  // -50 .. 50, through every quadrant
    ASSERT_TRUE(same(x)) << x;
  }
  for (float x :
       {0.0f, -0.0f, 1e-30f, 0.785398f, -0.785398f, 1e4f, -3e7f, std::numeric_limits<float>::infinity(), std::nanf("")})
    EXPECT_TRUE(same(x)) << x;
}

// SinCos2 is two SinCos calls bit for bit, whatever the pair: both in the first eighth
// of a turn, one past it, zeros of either sign, and values that are not finite.
TEST(PortableMath, SinCos2GivesTheBitsOfTwoSinCos) {
  auto same = [](float a, float b) {
    const float x[2] = {a, b};
    float s[2], c[2];
    portable::SinCos2(x, s, c);
    for (int i = 0; i < 2; ++i) {
      float ws = 0, wc = 0;
      portable::SinCos(x[i], ws, wc);
      if (std::isnan(ws)) {
        if (!std::isnan(s[i]) || !std::isnan(c[i])) return false;
      } else if (std::memcmp(&s[i], &ws, 4) != 0 || std::memcmp(&c[i], &wc, 4) != 0) {
        return false;
      }
    }
    return true;
  };
  for (int i = -20000; i <= 20000; ++i) {
    const float x = static_cast<float>(i) * 0.0025f;  // -50 .. 50
    ASSERT_TRUE(same(x, x * -0.37f + 0.001f)) << x;
    ASSERT_TRUE(same(x * 0.01f, x)) << x;
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float a : {0.0f, -0.0f, 1e-30f, 0.785398f, -0.785398f, 0.7854f, 1e4f, -3e7f, inf, std::nanf("")})
    for (float b : {0.0f, -0.0f, 0.3f, -2.5f, inf}) EXPECT_TRUE(same(a, b)) << a << " " << b;
}

TEST(PortableMath, Atan2CoversEveryQuadrantAndTheAxes) {
  const float pi = 3.14159265358979f;
  struct Case {
    float y, x, want;
  };
  // The sign of a zero y matters: with x = -1, 0 gives pi and -0.0f gives -pi. The last row has 2
  // / sqrt(12) = 0.577, the tangent of pi / 6.
  const Case cases[] = {
      {1, 1, pi / 4},      {1, -1, 3 * pi / 4}, {-1, -1, -3 * pi / 4},
      {-1, 1, -pi / 4},    {1, 0, pi / 2},      {-1, 0, -pi / 2},
      {0, 1, 0},           {0, -1, pi},         {-0.0f, -1, -pi},
      {3, 1e-30f, pi / 2}, {1e-30f, -3, pi},    {2, std::sqrt(12.0f), pi / 6},
  };
  for (const Case& c : cases) EXPECT_NEAR(portable::Atan2(c.y, c.x), c.want, 2e-7f) << c.y << ", " << c.x;
  EXPECT_TRUE(std::isnan(portable::Atan2(std::nanf(""), 1)));
}

TEST(PortableMath, PowHandlesSignsZerosAndExactPowers) {
  EXPECT_EQ(portable::Pow(2, 10), 1024.0f);
  EXPECT_EQ(portable::Pow(-2, 3), -8.0f);
  EXPECT_EQ(portable::Pow(-2, 2), 4.0f);
  EXPECT_EQ(portable::Pow(9, 0.5f), 3.0f);
  EXPECT_EQ(portable::Pow(5, 0), 1.0f);
  EXPECT_EQ(portable::Pow(0, 2), 0.0f);
  EXPECT_TRUE(std::isinf(portable::Pow(0, -1)));
  EXPECT_TRUE(std::isnan(portable::Pow(-2, 0.5f)));
  EXPECT_LE(Ulps(portable::Pow(1.5f, 7.25f), static_cast<float>(std::pow(1.5, 7.25))), 1);
  EXPECT_LE(Ulps(portable::Pow(0.3f, -2.5f), static_cast<float>(std::pow(0.3, -2.5))), 1);
}

TEST(PortableMath, EdgesGiveTheCLibrarysSpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(std::isnan(portable::Sin(inf)));
  EXPECT_TRUE(std::isnan(portable::Cos(std::nanf(""))));
  EXPECT_EQ(portable::Exp(-200), 0.0f);
  EXPECT_EQ(portable::Exp(200), inf);
  EXPECT_EQ(portable::Log(0), -inf);
  EXPECT_TRUE(std::isnan(portable::Log(-1)));
  EXPECT_EQ(portable::Log2(1024), 10.0f);
  EXPECT_EQ(portable::Log2(0.125f), -3.0f);
  // std::asin gives NaN for 2. Equality also rules NaN out here, since NaN equals nothing.
  EXPECT_EQ(portable::Asin(2), portable::Asin(1));  // clamped
  EXPECT_EQ(portable::Atan(inf), 3.14159265358979f / 2);
}

}  // namespace
}  // namespace hue
