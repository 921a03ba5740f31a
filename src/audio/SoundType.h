#pragma once
#include <array>

#include "platform/core/Reflection.h"

namespace hue {

// The short effects the sound player knows.
enum class SoundType {
  Win = 0,
  Lose = 1,
  CoinCollect = 2,
  Join = 3,
  RainbowJoin = 4,
  Duplicate = 5,  // replays whatever clip the next pooled source last had
  Death = 6,
  Attack = 7,
  Drown = 8,
  ObstacleComplete = 9,
};

template <>
struct EnumNames<SoundType> {
  static constexpr std::array<const char*, 10> names{"Win",       "Lose",  "CoinCollect", "Join",  "RainbowJoin",
                                                     "Duplicate", "Death", "Attack",      "Drown", "ObstacleComplete"};
};

}  // namespace hue
