#pragma once
#include <cstdint>

#include "platform/base/Math.h"

namespace hue {

// Seedable random source with its own generator and mappings (xoshiro128**), so a
// seed gives the same draws with every standard library and build type.
class Random {
 public:
  explicit Random(uint64_t seed = 0x5EEDu) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform between lo and hi, both ends included (either order).
  float Range(float lo, float hi);
  // Uniform integer in [lo, hi), end excluded; lo when hi <= lo.
  int Range(int lo, int hi);
  // Uniform point inside the unit ball.
  Vec3 InsideUnitSphere();

 private:
  uint32_t s_[4] = {};
};

}  // namespace hue
