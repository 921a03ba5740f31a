#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Statics.h"

namespace hue {

// The player's saved progress and settings, stored whole as one JSON text under "GameData".
class GameData {
 public:
  // Defaults for a first start; with AsMain the new record becomes GameData::Main.
  explicit GameData(bool AsMain = false);
  // Main forgets a record that goes away.
  ~GameData();
  GameData(const GameData&) = default;
  GameData& operator=(const GameData&) = default;

  int32_t LevelIdx = 1;
  int32_t LastLevelIdx = 0;
  std::vector<int32_t> PlayedLevelIdx;
  int32_t LastLevelStartColor = -1;
  int32_t CoinCount = 0;
  int32_t MainScore = 0;
  int32_t BestScore = 0;
  bool UseSound = true;
  bool UseVibrate = true;

  // The shared record; set by the settings component's Initialize, which owns it.
  static inline StaticInstance<GameData> Main;

  // Replaces all fields with the stored record; no stored record changes nothing.
  void LoadData();
  // Writes the whole record; false when the store kept the previous one.
  bool SaveData() const;
  static void Save();
  static void Load();

  // The stored form: the nine members in declared order, no whitespace.
  std::string ToJson() const;
  // A record from stored text. Unreadable text gives the defaults; a missing or
  // malformed member keeps its default; unknown members are ignored.
  static GameData FromJson(const std::string& text);

  bool operator==(const GameData& o) const;

  static constexpr const char* kKey = "GameData";
};

}  // namespace hue
