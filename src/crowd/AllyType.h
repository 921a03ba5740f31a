#pragma once
#include <array>

#include "platform/core/Reflection.h"

namespace hue {

// A figure's role: a grey roadside figure (later a crowd member), a hostile figure (a
// castle guard with GuardingCastle), or the caged special figure that converts guards.
enum class AllyType { Normal = 0, Enemy = 1, Rainbow = 2 };

template <>
struct EnumNames<AllyType> {
  static constexpr std::array<const char*, 3> names{"Normal", "Enemy", "Rainbow"};
};

}  // namespace hue
