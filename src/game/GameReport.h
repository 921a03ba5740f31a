#pragma once
#include <string>

#include "platform/base/Json.h"

namespace hue {

class LevelManager;
class World;

// What a headless run reports about the game in it, so the runner stays game-agnostic.
class GameReport {
 public:
  // "Puzzle", "Waiting", "Running", "War" or "Ended", from the controller's state.
  static std::string Phase(const LevelManager& level);
  // "won", "lost", or "" while the level is undecided.
  static std::string Outcome(const LevelManager& level);
  // The phase, level number, template built, puzzle output, spray power, outcome and
  // loss cause, the runner's z, crowd, score and the count of
  // saves that failed; null when the world has no level controller.
  static Json Collect(World& world);
};

}  // namespace hue
