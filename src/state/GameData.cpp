#include "state/GameData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/base/Json.h"
#include "platform/base/JsonCheck.h"
#include "platform/core/World.h"

namespace hue {

namespace {

bool ReadInt(const Json& j, int32_t& out) {
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (j.is_number_float()) {
    // 7.0 is the number 7, as another JSON writer may put it; 7.5 is no level.
    const double v = j.get<double>();
    if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) || v != std::floor(v))
      return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (!j.is_number_integer()) return false;
  auto v = j.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// A member that is there but cannot be read keeps what `out` holds (the default) and is
// named in `bad`; a missing one just keeps it.
void ReadMember(const Json& obj, const char* name, int32_t& out, std::vector<std::string>& bad) {
  auto it = obj.find(name);
  if (it == obj.end()) return;
  int32_t v = 0;
  if (ReadInt(*it, v))
    out = v;
  else
    bad.push_back(name);
}

void ReadMember(const Json& obj, const char* name, bool& out, std::vector<std::string>& bad) {
  auto it = obj.find(name);
  if (it == obj.end()) return;
  if (it->is_boolean())
    out = it->get<bool>();
  else
    bad.push_back(name);
}

void ReadMember(const Json& obj, const char* name, std::vector<int32_t>& out, std::vector<std::string>& bad) {
  auto it = obj.find(name);
  if (it == obj.end()) return;
  std::vector<int32_t> list;
  bool ok = it->is_array();
  if (ok) {
    list.reserve(it->size());
    for (const Json& e : *it) {
      int32_t v = 0;
      if (!(ok = ReadInt(e, v))) break;  // one bad entry spoils the list, not the rest of the record
      list.push_back(v);
    }
  }
  if (ok)
    out = std::move(list);
  else
    bad.push_back(name);
}

}  // namespace

// The record's nine members with their stored names, the one list that writing, reading,
// comparing and copying a record walk: f(name, member of each record given).
template <class F, class... Records>
void GameData::ForEachMember(F&& f, Records&... r) {
  f("LevelIdx", r.LevelIdx...);
  f("LastLevelIdx", r.LastLevelIdx...);
  f("PlayedLevelIdx", r.PlayedLevelIdx...);
  f("LastLevelStartColor", r.LastLevelStartColor...);
  f("CoinCount", r.CoinCount...);
  f("MainScore", r.MainScore...);
  f("BestScore", r.BestScore...);
  f("UseSound", r.UseSound...);
  f("UseVibrate", r.UseVibrate...);
}

GameData::GameData(bool AsMain) : asMain_(AsMain) {
  if (AsMain) Main = this;
}

GameData::~GameData() {
  // Only a record made as Main looks at Main: the store's writer thread makes records too.
  if (asMain_ && Main.get() == this) Main = nullptr;
}

GameData& GameData::operator=(const GameData& o) {
  // The values and how saving goes; whether this record was made as Main stays its own.
  if (this != &o) {
    CopyRecord(o);
    health_ = o.health_;
  }
  return *this;
}

bool GameData::operator==(const GameData& o) const {
  bool same = true;
  ForEachMember([&](const char*, const auto& mine, const auto& theirs) { same = same && mine == theirs; }, *this, o);
  return same;
}

std::string GameData::ToJson() const {
  Json j = Json::object();
  ForEachMember([&](const char* name, const auto& member) { j[name] = member; }, *this);
  return j.dump();
}

GameData GameData::FromJson(const std::string& text) {
  Result<GameData> parsed = Parse(text);
  return parsed ? std::move(*parsed) : GameData(false);
}

Result<GameData> GameData::Parse(const std::string& text, std::vector<std::string>* badMembers) {
  if (Status shape = CheckJsonText(text, JsonLimits::Record()); !shape) return shape.error();
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error{"not valid JSON"};
  if (!j.is_object()) return Error{"not a JSON object"};
  GameData d(false);
  std::vector<std::string> bad;
  ForEachMember([&](const char* name, auto& member) { ReadMember(j, name, member, bad); }, d);
  if (badMembers) *badMembers = std::move(bad);
  return d;
}

void GameData::CopyRecord(const GameData& o) {
  ForEachMember([](const char*, auto& mine, const auto& theirs) { mine = theirs; }, *this, o);
}

void GameData::KeepFurthest(const GameData& stored) {
  if (stored.LevelIdx > LevelIdx) {
    LevelIdx = stored.LevelIdx;
    LastLevelIdx = stored.LastLevelIdx;
    PlayedLevelIdx = stored.PlayedLevelIdx;
    LastLevelStartColor = stored.LastLevelStartColor;
  }
  CoinCount = std::max(CoinCount, stored.CoinCount);
  BestScore = std::max(BestScore, stored.BestScore);
}

std::string GameData::MergeStored(const std::string& stored, const std::string& mine) {
  // Runs on the store's writer thread; records made here never were Main and never touch it.
  Result<GameData> theirs = Parse(stored);
  Result<GameData> ours = Parse(mine);
  if (!theirs || !ours) return theirs && !ours ? stored : mine;
  ours->KeepFurthest(*theirs);
  return ours->ToJson();
}

void GameData::LoadData() {
  World& world = World::Current();
  KeyValueStore& store = world.store();
  // The store asks this before it writes over a record another copy may have saved.
  store.SetMerge(kKey, &GameData::MergeStored);
  Result<std::optional<std::string>> text = store.Read(kKey, JsonLimits::kRecordBytes);
  if (text && !*text) return;  // no record yet
  std::vector<std::string> bad;
  Result<GameData> parsed = text ? Parse(**text, &bad) : Result<GameData>(text.error());
  if (parsed && bad.empty()) {
    CopyRecord(*parsed);
    return;
  }
  // Unreadable, or a member that is there but wrong: keep the whole text for whoever can
  // mend it, then play on what could be read (the defaults for the rest).
  std::string why;
  if (parsed) {
    CopyRecord(*parsed);
    why = "a member cannot be read (";
    for (size_t i = 0; i < bad.size(); ++i) why += (i ? ", " : "") + bad[i];
    why += bad.size() == 1 ? " takes its default)" : " take their defaults)";
  } else {
    CopyRecord(GameData(false));
    why = "it cannot be read (" + parsed.error().message + "; started afresh)";
  }
  if (Status moved = store.MoveAside(kKey); moved) {
    world.log.Warning("the saved record is damaged: " + why + "; kept it as copy 1 of " +
                      std::to_string(KeyValueStore::kKeepAside));
  } else {
    health_.blocked = true;
    world.log.Error("the saved record is damaged: " + why + ", and cannot be moved aside (" + moved.error().message +
                    "); progress will not be saved over it");
  }
}

void GameData::NoteSaveFailure(const std::string& why) {
  ++health_.failures;
  health_.lastFailed = true;
  if (health_.logged) return;
  health_.logged = true;
  World::Current().log.Error("progress cannot be saved: " + why);
}

bool GameData::SaveData() {
  if (health_.blocked) {
    ++health_.failures;  // counted, but already logged when saving was turned off
    return false;
  }
  KeyValueStore& store = World::Current().store();
  CatchUpSaves();
  Status stored = store.SetString(kKey, ToJson());
  if (!stored) {
    NoteSaveFailure(stored.error().message);
    return false;
  }
  // Queued for a store that writes later, which tells how it went through CatchUpSaves.
  if (!store.writesLater()) health_.lastFailed = false;
  return true;
}

void GameData::CatchUpSaves() {
  World* world = World::CurrentOrNull();
  if (!world) return;
  for (KeyValueStore::Written& w : world->store().TakeWritten()) {
    if (w.key != kKey) continue;
    if (w.status) {
      health_.lastFailed = false;
      continue;
    }
    // Every save the write carried is lost, as each would have been written at once.
    health_.failures += w.saves - 1;
    NoteSaveFailure(w.status.error().message);
  }
}

void GameData::Save() {
  if (Main) Main->SaveData();
}

void GameData::SaveNow() {
  if (!Main) return;
  Main->SaveData();
  World::Current().store().Hurry();
}

void GameData::Load() {
  if (Main) Main->LoadData();
}

}  // namespace hue
