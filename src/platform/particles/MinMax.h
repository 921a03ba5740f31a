#pragma once
// Emitter settings that are either one constant or a random pick between two.
// Templates write a constant as a plain value and a pick as {"min": a, "max": b}.
#include <string>

#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/core/Reflection.h"

namespace hue {

struct MinMax {
  float min = 0, max = 0;
  constexpr MinMax() = default;
  constexpr MinMax(float constant) : min(constant), max(constant) {}
  constexpr MinMax(float a, float b) : min(a), max(b) {}
  bool operator==(const MinMax&) const = default;

  bool IsConstant() const { return min == max; }
  // The value at t in [0, 1] between the two constants (either may be the larger).
  float Evaluate(float t) const { return min == max ? min : LerpUnclamped(min, max, t); }
  float Pick(Random& r) const { return min == max ? min : Evaluate(r.Value()); }
};

// Both ends of a pick lie in [lo, hi] (a range on a MinMax field).
inline bool WithinRange(const MinMax& v, double lo, double hi) {
  return v.min >= lo && v.min <= hi && v.max >= lo && v.max <= hi;
}

struct MinMaxColor {
  Color min = Color::White(), max = Color::White();
  constexpr MinMaxColor() = default;
  constexpr MinMaxColor(Color constant) : min(constant), max(constant) {}
  constexpr MinMaxColor(Color a, Color b) : min(a), max(b) {}
  bool operator==(const MinMaxColor&) const = default;

  bool IsConstant() const { return min == max; }
  Color Pick(Random& r) const { return min == max ? min : Lerp(min, max, r.Value()); }
};

// One MinMax per world axis.
struct MinMax3 {
  MinMax x, y, z;
  constexpr MinMax3() = default;
  constexpr MinMax3(MinMax x_, MinMax y_, MinMax z_) : x(x_), y(y_), z(z_) {}
  constexpr MinMax3(Vec3 constant) : x(constant.x), y(constant.y), z(constant.z) {}
  bool operator==(const MinMax3&) const = default;

  // Per-axis factors in [0, 1] pick the value on each axis.
  Vec3 Evaluate(Vec3 t) const { return {x.Evaluate(t.x), y.Evaluate(t.y), z.Evaluate(t.z)}; }
  // {"x": ..., "y": ..., "z": ...}; an axis left out is 0.
  static void Reflect(RecordBuilder<MinMax3>& b) {
    b.Field("x", &MinMax3::x).Field("y", &MinMax3::y).Field("z", &MinMax3::z);
  }
};

namespace detail {
// {"min": ..., "max": ...} with both members, each read as T.
template <class T>
Status ReadMinMaxObject(const Json& j, T& lo, T& hi, LoadContext& ctx) {
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "min" && it.key() != "max") return Error{it.key() + ": " + kUnknownMember};
  for (const char* key : {"min", "max"})
    if (!j.contains(key)) return Error{std::string(key) + ": " + kMissing};
  if (Status e = FieldCodec<T>::Read(j["min"], lo, ctx); !e) return InMember("min", e);
  if (Status e = FieldCodec<T>::Read(j["max"], hi, ctx); !e) return InMember("max", e);
  return {};
}
}  // namespace detail

template <>
struct FieldCodec<MinMax> {
  static Status Read(const Json& j, MinMax& out, LoadContext& ctx) {
    if (j.is_number()) {
      out = MinMax(j.get<float>());
      return {};
    }
    if (!j.is_object()) return detail::Expected("a number or {\"min\": a, \"max\": b}", j);
    MinMax v;
    if (Status e = detail::ReadMinMaxObject(j, v.min, v.max, ctx); !e) return e;
    out = v;
    return {};
  }
};

template <>
struct FieldCodec<MinMaxColor> {
  static Status Read(const Json& j, MinMaxColor& out, LoadContext& ctx) {
    MinMaxColor v;
    if (j.is_object()) {
      if (Status e = detail::ReadMinMaxObject(j, v.min, v.max, ctx); !e) return e;
    } else {
      if (Status e = FieldCodec<Color>::Read(j, v.min, ctx); !e)
        return Error{e.error().message + " or {\"min\": a, \"max\": b}"};
      v.max = v.min;
    }
    out = v;
    return {};
  }
};

}  // namespace hue
