#include "platform/base/Random.h"

#include <algorithm>

namespace hue {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t a = SplitMix(seed), b = SplitMix(seed);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

float Random::Value() {
  // 24 bits over 2^24 - 1 steps reach both 0 and 1 exactly.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float lo, float hi) {
  // In double so a wide span cannot overflow, then clamped: float rounding could
  // otherwise step one ulp past an end.
  double v = static_cast<double>(lo) + (static_cast<double>(hi) - static_cast<double>(lo)) * Value();
  float r = static_cast<float>(v);
  float a = std::min(lo, hi), b = std::max(lo, hi);
  return r < a ? a : (r > b ? b : r);
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Multiply and shift, rejecting the few draws that would favour low values.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  if ((m & 0xFFFFFFFFull) < span) {
    uint64_t threshold = ((1ull << 32) - span) % span;
    while ((m & 0xFFFFFFFFull) < threshold) m = static_cast<uint64_t>(NextU32()) * span;
  }
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(m >> 32));
}

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.SqrLength() <= 1.0f) return p;
  }
}

}  // namespace hue
