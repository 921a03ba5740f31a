#include "game/BotSkill.h"

namespace hue {

const std::vector<BotSkill>& BotSkill::All() {
  static const std::vector<BotSkill> skills = [] {
    std::vector<BotSkill> s;
    // A first-time player: half a second late, a shaky thumb, drifts toward whatever is
    // near in a sway across the road, lifts the thumb every few seconds, and drops the
    // puzzle's pieces in as they are offered.
    BotSkill novice;
    novice.name = "novice";
    novice.reaction = 0.5f;
    novice.wobblePx = 60;
    novice.wobblePeriod = 1.3f;
    novice.steer = 0.12f;
    novice.targets = Targets::Nearest;
    novice.sweepPull = 0.6f;
    novice.letGoEvery = 5;
    novice.letGoFor = 0.6f;
    novice.puzzle = Puzzle::Offered;
    s.push_back(novice);
    // A player who knows the game: aims at what matters, but late and not quite true.
    BotSkill casual;
    casual.name = "casual";
    casual.reaction = 0.35f;
    casual.wobblePx = 40;
    casual.wobblePeriod = 1.1f;
    casual.steer = 0.2f;
    casual.letGoEvery = 9;
    casual.letGoFor = 0.35f;
    s.push_back(casual);
    BotSkill expert;
    expert.name = "expert";
    s.push_back(expert);
    return s;
  }();
  return skills;
}

const BotSkill* BotSkill::Find(const std::string& name) {
  for (const BotSkill& s : All())
    if (s.name == name) return &s;
  return nullptr;
}

const BotSkill& BotSkill::Expert() { return *Find("expert"); }

std::vector<std::string> BotSkill::NameList() {
  std::vector<std::string> names;
  for (const BotSkill& s : All()) names.push_back(s.name);
  return names;
}

std::string BotSkill::Names() {
  std::string names;
  for (const BotSkill& s : All()) names += (names.empty() ? "" : ", ") + s.name;
  return names;
}

}  // namespace hue
