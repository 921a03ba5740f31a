#include "platform/base/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace hue {
namespace {

// Seeds whose first draw sits exactly on an end of Value(): the top 24 bits of the
// first 32-bit draw are all zeros, or all ones.
constexpr uint64_t kSeedFirstValueZero = 3054910;
constexpr uint64_t kSeedFirstValueOne = 19333426;

TEST(Random, SameSeedSameSequenceAndReseedRestarts) {
  Random a(42), b(42), c(43);
  std::vector<uint32_t> first;
  bool differs = false;
  for (int i = 0; i < 64; ++i) {
    uint32_t x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    differs |= x != c.NextU32();
    first.push_back(x);
  }
  EXPECT_TRUE(differs);
  a.Seed(42);
  for (uint32_t x : first) EXPECT_EQ(a.NextU32(), x);
}

TEST(Random, ValueReachesBothEndsAndStaysInside) {
  EXPECT_EQ(Random(kSeedFirstValueZero).Value(), 0.0f);
  EXPECT_EQ(Random(kSeedFirstValueOne).Value(), 1.0f);
  Random r(7);
  double sum = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.01);
}

TEST(Random, FloatRangeNeverLeavesItsBounds) {
  // At the top draw a span across zero used to round one step past the end.
  EXPECT_EQ(Random(kSeedFirstValueOne).Range(-55109420.0f, 31011890.0f), 31011890.0f);
  EXPECT_EQ(Random(kSeedFirstValueZero).Range(-55109420.0f, 31011890.0f), -55109420.0f);
  // Reversed ends and the widest span stay inside and finite.
  EXPECT_EQ(Random(kSeedFirstValueOne).Range(5.0f, -3.0f), -3.0f);
  float wide = Random(kSeedFirstValueZero).Range(-3.4e38f, 3.4e38f);
  EXPECT_EQ(wide, -3.4e38f);

  Random r(11);
  struct Case {
    float lo, hi;
  } cases[] = {{-1, 1}, {0.1f, 0.3f}, {-0.7f, 2.9f}, {5, -3}, {2, 2}, {-3.4e38f, 3.4e38f}};
  for (const Case& c : cases) {
    float a = std::min(c.lo, c.hi), b = std::max(c.lo, c.hi);
    for (int i = 0; i < 20000; ++i) {
      float v = r.Range(c.lo, c.hi);
      ASSERT_GE(v, a) << c.lo << ".." << c.hi;
      ASSERT_LE(v, b) << c.lo << ".." << c.hi;
    }
  }
}

TEST(Random, IntRangeCoversEveryValueAndNeverTheEnd) {
  // The top draw must still land below the end.
  EXPECT_EQ(Random(kSeedFirstValueOne).Range(0, 5), 4);
  EXPECT_EQ(Random(kSeedFirstValueZero).Range(-3, 5), -3);

  Random r(99);
  struct Case {
    int lo, hi;
  } cases[] = {{0, 1}, {0, 2}, {0, 7}, {-3, 4}, {10, 13}};
  for (const Case& c : cases) {
    std::vector<int> seen(static_cast<size_t>(c.hi - c.lo), 0);
    for (int i = 0; i < 7000; ++i) {
      int v = r.Range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      ++seen[static_cast<size_t>(v - c.lo)];
    }
    for (size_t k = 0; k < seen.size(); ++k) {
      // Uniform: each value within a fifth of its share.
      double share = 7000.0 / static_cast<double>(seen.size());
      EXPECT_NEAR(seen[k], share, share * 0.2) << c.lo << ".." << c.hi << " value " << c.lo + static_cast<int>(k);
    }
  }
  // The widest span of int does not overflow.
  for (int i = 0; i < 1000; ++i) {
    int v = r.Range(INT32_MIN, INT32_MAX);
    ASSERT_LT(v, INT32_MAX);
  }
}

TEST(Random, IntRangeEmptyGivesLowAndDrawsNothing) {
  Random r(5), ref(5);
  EXPECT_EQ(r.Range(3, 3), 3);
  EXPECT_EQ(r.Range(4, -2), 4);
  EXPECT_EQ(r.NextU32(), ref.NextU32());
}

TEST(Random, InsideUnitSphereStaysInTheBallAndFillsIt) {
  Random r(3);
  int octants[8] = {};
  int outerShell = 0;
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    Vec3 p = r.InsideUnitSphere();
    ASSERT_LE(p.SqrLength(), 1.0f);
    ++octants[(p.x > 0) | ((p.y > 0) << 1) | ((p.z > 0) << 2)];
    if (p.SqrLength() > 0.81f) ++outerShell;  // radius above 0.9
  }
  for (int o : octants) EXPECT_NEAR(o, n / 8, n / 8 * 0.1);
  // Uniform in volume: 1 - 0.9^3 = 27.1% lies beyond radius 0.9.
  EXPECT_NEAR(static_cast<double>(outerShell) / n, 0.271, 0.02);
}

}  // namespace
}  // namespace hue
