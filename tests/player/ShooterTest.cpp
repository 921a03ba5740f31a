/*
 * Checks the ballistic solver by flying each returned launch velocity for its returned time and
 * seeing where it lands. With accuracy 1 the result must be exact and repeatable; with less, the
 * landing point scatters around the target using the world's random source. A TestWorld therefore
 * has to exist before the solver is asked for scatter or for the world's gravity. The scatter
 * tests use fixed seeds or broad bounds rather than exact landing points.
 */
#include "player/Shooter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/base/Random.h"
#include "testing/Near.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::Near;

// Where the arc is at time t.
Vec3 PointAt(Vec3 from, const ShootData& s, float g, float t) {
  // Gravity acts on height only, with g negative for downwards.
  return from + s.Velocity * t + Vec3{0, 0.5f * g * t * t, 0};
}

// The peak lies above the target by the larger of heightAdd and |dy| + 0.5. In the third case dy
// is -1.5, so the margin is 2 and the peak 0.5 above the launch: rising speed is sqrt(2 * 4 * 0.5)
// = 2, with 0.5 up and 1 down. The 3 ahead over 1.5 gives a forward speed of 2.
TEST(Shooter, SolvesTheWorkedArcs) {
  struct Case {
    const char* what;
    Vec3 from, to;
    float g, heightAdd;
    Vec3 velocity;
    float time;
  };
  const Case cases[] = {
      {"apex margin as asked", {0, 0, 0}, {0, 0, 6}, -10, 5, {0, 10, 3}, 2},
      {"negative margin gives the lowest arc", {0, 0, 0}, {3, 0, 4}, -4, -1, {3, 2, 4}, 1},
      {"lower target raises the margin to |dy| + 0.5", {0, 0, 0}, {0, -1.5f, 3}, -4, -1, {0, 2, 2}, 1.5f},
      {"only the displacement matters", {10, 2, -5}, {13, 2, -1}, -4, -1, {3, 2, 4}, 1},
      {"launch on the target goes up half a unit", {1, 1, 1}, {1, 1, 1}, -4, 0, {0, 2, 0}, 2 * std::sqrt(1.0f / 4)},
  };
  test::TestWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShootData s = Shooter::GetShootData(c.from, c.to, c.g, c.heightAdd, 1);
    EXPECT_TRUE(Near(s.Velocity, c.velocity, 1e-5f));
    EXPECT_NEAR(s.Time, c.time, 1e-5f);
    EXPECT_TRUE(Near(PointAt(c.from, s, c.g, s.Time), c.to, 1e-4f));
  }
}

TEST(Shooter, ArcTopsOutAboveBothEndsAndLandsOnTheTarget) {
  test::TestWorld w;
  struct Case {
    Vec3 to;
    float heightAdd;
  };
  const Case cases[] = {{{0, 4, 0}, 0}, {{0, -4, 0}, 0}, {{2, 3, 7}, 1}, {{-2, -3, 7}, 10}, {{5, 0, 20}, -100}};
  const float g = -9.81f;
  for (const Case& c : cases) {
    ShootData s = Shooter::GetShootData({0, 0, 0}, c.to, g, c.heightAdd, 1);
    ASSERT_GT(s.Time, 0);
    // The peak is where the vertical speed has fallen to zero, which is launch speed over the
    // strength of gravity.
    const float tUp = s.Velocity.y / -g;
    const float apex = PointAt({0, 0, 0}, s, g, tUp).y;
    const float margin = std::max(c.heightAdd, std::fabs(c.to.y) + 0.5f);
    EXPECT_NEAR(apex, c.to.y + margin, 1e-3f);
    // Because the margin includes |dy|, a target 4 below still leaves the peak at -4 + 4.5 = 0.5
    // above the launch.
    EXPECT_GE(apex, std::max(0.0f, c.to.y) + 0.5f - 1e-3f);
    EXPECT_TRUE(Near(PointAt({0, 0, 0}, s, g, s.Time), c.to, 1e-3f));
    // A target straight above or below must give exactly zero sideways speed, not just a small
    // one.
    if (c.to.x == 0 && c.to.z == 0) {
      EXPECT_EQ(s.Velocity.x, 0);
      EXPECT_EQ(s.Velocity.z, 0);
    }
  }
}

TEST(Shooter, FourArgumentFormUsesTheWorldsVerticalGravity) {
  test::TestWorld w;
  w->gravity = {3, -4, 1};  // the sideways parts play no role
  ShootData world = Shooter::GetShootData({0, 0, 0}, {3, 0, 4}, -1, 1);
  ShootData given = Shooter::GetShootData({0, 0, 0}, {3, 0, 4}, -4, -1, 1);
  EXPECT_EQ(world.Velocity, given.Velocity);
  EXPECT_EQ(world.Time, given.Time);
  // Comparing the two forms alone would pass if both were wrong alike, so the worked answer is
  // checked too: margin 0.5 under gravity 4 gives rise speed 2 and flight time 1.
  EXPECT_EQ(world.Velocity, (Vec3{3, 2, 4}));
}

TEST(Shooter, ExactAimDrawsNoRandomNumbers) {
  test::TestWorld w(7);
  Random reference(7);
  ShootData a = Shooter::GetShootData({0, 1, 0}, {2, 0, 9}, -9.81f, 2, 1);
  ShootData b = Shooter::GetShootData({0, 1, 0}, {2, 0, 9}, -9.81f, 2, 1);
  EXPECT_EQ(a.Velocity, b.Velocity);
  EXPECT_EQ(a.Time, b.Time);
  // Both generators started from seed 7, so the next numbers only agree if neither shot drew one.
  EXPECT_EQ(w->random.NextU32(), reference.NextU32()) << "the world's random source was advanced";
}

// Inexact shots land anywhere in the ball of radius 3 (1 - accuracy) around the target,
// evenly: an eighth of them within half the radius, each axis centred with a mean square
// of a fifth of the radius squared.
TEST(Shooter, InexactAimLandsEvenlyInTheBallAroundTheTarget) {
  test::TestWorld w(99);
  const Vec3 from{0, 1, 0}, target{1, 0, 12};
  const float g = -9.81f, accuracy = 0.75f, radius = 3 * (1 - accuracy);
  const int shots = 20000;
  int inner = 0;
  double mean[3] = {}, square[3] = {};
  for (int i = 0; i < shots; ++i) {
    ShootData s = Shooter::GetShootData(from, target, g, 1, accuracy);
    // The returned time belongs to the scattered target, so the point at that time is where this
    // shot lands. Dividing by the radius, 0.75 here, turns the offset into a place in the unit
    // ball.
    const Vec3 o = (PointAt(from, s, g, s.Time) - target) / radius;
    ASSERT_LE(o.Length(), 1 + 1e-3f);
    inner += o.Length() < 0.5f;
    const float axes[3] = {o.x, o.y, o.z};
    for (int k = 0; k < 3; ++k) {
      mean[k] += axes[k] / shots;
      square[k] += axes[k] * axes[k] / shots;
    }
  }
  // Half the radius holds (1/2)^3 = 0.125 of the volume. Scatter that picked the distance evenly
  // would put half the shots there instead.
  EXPECT_NEAR(inner / double(shots), 0.125, 0.012);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(mean[k], 0, 0.02);
    EXPECT_NEAR(square[k], 0.2, 0.012);
  }
}

// The scatter comes from the world's random source, so a replay with the same seed
// sprays the same arcs.
TEST(Shooter, ScatterFollowsTheWorldsSeed) {
  // Each call builds its own world from the seed, and that world is gone before the next call
  // makes another, so no random state carries over.
  auto spray = [](uint64_t seed) {
    test::TestWorld w(seed);
    std::vector<Vec3> velocities;
    for (int i = 0; i < 20; ++i)
      velocities.push_back(Shooter::GetShootData({0, 1, 0}, {1, 0, 12}, -9.81f, 1, 0.5f).Velocity);
    return velocities;
  };
  EXPECT_TRUE(spray(5) == spray(5));
  EXPECT_FALSE(spray(5) == spray(6));
}

// The bounds are 3, 1.5 and 0.3 for the three accuracies. An even spread puts about 27 % of shots
// beyond nine tenths of the radius, so 2000 shots reach that far with near certainty.
TEST(Shooter, ScatterStaysWithinThreeTimesTheInaccuracy) {
  test::TestWorld w;
  const Vec3 from{0, 0, 0}, target{0, 0, 10};
  const float g = -9.81f;
  for (float accuracy : {0.0f, 0.5f, 0.9f}) {
    const float bound = 3 * (1 - accuracy);
    float farthest = 0;
    bool varied = false;
    ShootData first = Shooter::GetShootData(from, target, g, 0, accuracy);
    for (int i = 0; i < 2000; ++i) {
      ShootData s = Shooter::GetShootData(from, target, g, 0, accuracy);
      varied = varied || !(s.Velocity == first.Velocity);
      farthest = std::max(farthest, Distance(PointAt(from, s, g, s.Time), target));
    }
    EXPECT_TRUE(varied) << accuracy;
    EXPECT_LE(farthest, bound + 1e-3f) << accuracy;
    EXPECT_GT(farthest, 0.9f * bound) << "scatter should reach out to the bound, accuracy " << accuracy;
  }
}

}  // namespace
}  // namespace hue
