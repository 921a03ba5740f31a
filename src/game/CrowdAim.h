#pragma once
// What the bot sprays besides the road and the bridges: grey figures, and buckets, gears
// and cages not yet cleared.
#include <vector>

#include "game/Bot.h"

namespace hue {

// Grey figures ahead; one already filling is kept until it joins.
class FigureAim : public AimSource {
 public:
  void Collect(World& world, const Player& runner, std::vector<AimTarget>& out) override;
  static constexpr float kPriority = 5;
};

// Buckets, gears and cages that still take paint.
class ObstacleAim : public AimSource {
 public:
  void Collect(World& world, const Player& runner, std::vector<AimTarget>& out) override;
  static constexpr float kPriority = 6;
};

}  // namespace hue
