#pragma once
// A set of layers as a bit mask; templates write it as a list of layer names.
#include <cstdint>
#include <string>

#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"

namespace hue {

struct LayerMask {
  uint32_t value = Layers::kAll;
  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t v) : value(v) {}
  constexpr operator uint32_t() const { return value; }
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & Layers::Bit(layer)) != 0; }
};

// ["Default", "Grounds"]; an empty list is no layer at all.
template <>
struct FieldCodec<LayerMask> {
  static Status Read(const Json& j, LayerMask& out, LoadContext&) {
    if (!j.is_array()) return detail::Expected("a list of layer names", j);
    uint32_t mask = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_string()) return Error{detail::AtIndex(i, ExpectedText("a layer name", j[i]))};
      auto idx = Layers::IndexOf(j[i].get<std::string>());
      if (!idx) return Error{detail::AtIndex(i, BadValueText(j[i], "unknown layer"))};
      mask |= Layers::Bit(*idx);
    }
    out.value = mask;
    return {};
  }
};

}  // namespace hue
