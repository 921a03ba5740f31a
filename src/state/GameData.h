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
  GameData& operator=(const GameData& o);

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
  // defaults stay; one with a member of the wrong type or out of range is moved aside too,
  // keeping the members that read well. When it cannot be moved aside, nothing is ever
  // saved over it. Either is logged once.
  void LoadData();
  // Writes the whole record; false when it did not reach the store, which keeps the
  // previous one. The first failure is logged, every one is counted.
  bool SaveData();
  static void Save();
  static void Load();
  // Save, and have a store that writes later write it now: a level's end is a moment the
  // player may put the phone away.
  static void SaveNow();
  // Takes in how the store's writes went, for a store that writes off the frame thread:
  // failures are counted, logged once and shown as for a store that writes at once.
  void CatchUpSaves();

  // The store's merge, for a record another copy of the game saved since this one read it:
  // `mine` keeps the furthest progress of both (KeepFurthest). Text that does not read as a
  // record loses to one that does. Called on the store's writer thread.
  static std::string MergeStored(const std::string& stored, const std::string& mine);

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
  // As FromJson, but text that is not a JSON object within the record's limits is an error;
  // members that are there but of the wrong type or out of range are named in `badMembers`.
  static Result<GameData> Parse(const std::string& text, std::vector<std::string>* badMembers = nullptr);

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
  bool asMain_ = false;  // made as Main: only such a record (or a copy of it) looks at Main as it goes
};

}  // namespace hue
