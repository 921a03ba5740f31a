#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Result.h"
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

  // Replaces all fields with the stored record; no stored record changes nothing. A record
  // that cannot be read is moved aside in the store (a numbered ".bad" copy) and the
  // defaults stay; when it cannot be moved aside, nothing is ever saved over it.
  void LoadData();
  // Writes the whole record; false when it did not reach the store, which keeps the
  // previous one. The first failure is logged, every one is counted.
  bool SaveData();
  static void Save();
  static void Load();

  // Taking over the record another copy of the game saved meanwhile (a second browser
  // tab that saves once the first has closed): progress never goes back. The further
  // level wins with its level-selection memory, coins and the best score keep the
  // larger, and this copy's settings and current score stay.
  void KeepFurthest(const GameData& stored);

  // The stored form: the nine members in declared order, no whitespace.
  std::string ToJson() const;
  // A record from stored text. Unreadable text gives the defaults; a missing or
  // malformed member keeps its default; unknown members are ignored.
  static GameData FromJson(const std::string& text);
  // As FromJson, but text that is not a JSON object within the record's limits is an error.
  static Result<GameData> Parse(const std::string& text);

  // How saving goes this session; not part of the stored record.
  struct SaveHealth {
    int failures = 0;         // saves that did not reach the store
    bool lastFailed = false;  // the latest save did not
    bool blocked = false;     // an unreadable record could not be moved aside: never saved over
    bool logged = false;      // the first failure has been logged
  };
  const SaveHealth& saveHealth() const { return health_; }
  // The player should be told: the latest save failed, or saving is off.
  bool SavesFailing() const { return health_.blocked || health_.lastFailed; }

  bool operator==(const GameData& o) const;

  static constexpr const char* kKey = "GameData";

 private:
  template <class F, class... Records>
  static void ForEachMember(F&& f, Records&... r);
  void CopyRecord(const GameData& o);
  void NoteSaveFailure(const std::string& why);
  SaveHealth health_;
};

}  // namespace hue
