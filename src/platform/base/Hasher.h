#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/base/Math.h"

namespace hue {

// FNV-1a over the bytes of what is added; floats by their bit pattern, so equal
// states hash equal on every build that computes them the same.
class Hasher {
 public:
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 0x100000001B3ull;
    }
  }
  void Add(std::string_view s) {
    Add(static_cast<uint64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Add(const char* s) { Add(std::string_view(s)); }
  void Add(uint64_t v) { Bytes(&v, sizeof v); }
  void Add(int64_t v) { Bytes(&v, sizeof v); }
  void Add(int v) { Add(static_cast<int64_t>(v)); }
  void Add(bool v) { Add(static_cast<uint64_t>(v ? 1 : 0)); }
  void Add(float v) {
    if (v == 0) v = 0;  // -0 and +0 hash alike
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Bytes(&bits, sizeof bits);
  }
  void Add(Vec3 v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(Quat q) {
    Add(q.x);
    Add(q.y);
    Add(q.z);
    Add(q.w);
  }
  void Add(Color c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace hue
