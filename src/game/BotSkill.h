#pragma once
// How well a bot plays: a player model as data. The perfect bot sees and aims at once;
// a person reacts late, shakes, aims at what is near rather than at what matters, and
// lets go now and then. Every number here is something a player does, not a code path.
#include <string>
#include <vector>

namespace hue {

struct BotSkill {
  // How the bot picks what to spray.
  enum class Targets {
    Best,     // what matters most, nearest first among equals (the perfect bot)
    Nearest,  // whatever is nearest ahead, swept toward from a side-to-side sway
  };
  // How the bot orders the puzzle's pieces.
  enum class Puzzle {
    Best,     // the order that gives the greatest output
    Offered,  // left to right, as the pieces are laid out
    Worst,    // the order that gives the least output, as a player who has it backwards
  };

  std::string name;
  float reaction = 0;      // seconds: the bot aims at what it chose this long ago
  float wobblePx = 0;      // the finger's unsteadiness, in pixels of a 960-pixel-high screen
  float wobblePeriod = 1;  // seconds of one slow sway of that unsteadiness
  float steer = 0.5f;      // share of the seen aim error corrected per frame
  Targets targets = Targets::Best;
  float sweepPull = 1;   // with Nearest: share of the way from the sway to the target
  float letGoEvery = 0;  // mean seconds between lifts of the finger mid-run; 0: never
  float letGoFor = 0;    // seconds the finger stays off (the aim freezes, the spray goes on)
  Puzzle puzzle = Puzzle::Best;

  // The shipped models, from the weakest: "novice", "casual", "expert" (the perfect bot).
  static const std::vector<BotSkill>& All();
  // The named model; nullptr for an unknown name.
  static const BotSkill* Find(const std::string& name);
  static const BotSkill& Expert();
  // The names, comma separated, for a help text or an error.
  static std::string Names();
  static std::vector<std::string> NameList();
};

}  // namespace hue
