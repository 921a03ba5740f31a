#include "state/GameData.h"

#include <algorithm>
#include <limits>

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
  if (!j.is_number_integer()) return false;
  auto v = j.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Members that can't be read keep what `out` holds (the defaults).
void ReadMember(const Json& obj, const char* name, int32_t& out) {
  auto it = obj.find(name);
  int32_t v = 0;
  if (it != obj.end() && ReadInt(*it, v)) out = v;
}

void ReadMember(const Json& obj, const char* name, bool& out) {
  auto it = obj.find(name);
  if (it != obj.end() && it->is_boolean()) out = it->get<bool>();
}

void ReadMember(const Json& obj, const char* name, std::vector<int32_t>& out) {
  auto it = obj.find(name);
  if (it == obj.end() || !it->is_array()) return;
  std::vector<int32_t> list;
  list.reserve(it->size());
  for (const Json& e : *it) {
    int32_t v = 0;
    if (!ReadInt(e, v)) return;  // one bad entry spoils the list, not the rest of the record
    list.push_back(v);
  }
  out = std::move(list);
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

GameData::GameData(bool AsMain) {
  if (AsMain) Main = this;
}

GameData::~GameData() {
  if (Main.get() == this) Main = nullptr;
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

Result<GameData> GameData::Parse(const std::string& text) {
  if (Status shape = CheckJsonText(text, JsonLimits::Record()); !shape) return shape.error();
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error{"not valid JSON"};
  if (!j.is_object()) return Error{"not a JSON object"};
  GameData d(false);
  ForEachMember([&](const char* name, auto& member) { ReadMember(j, name, member); }, d);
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

void GameData::LoadData() {
  World& world = World::Current();
  KeyValueStore& store = world.store();
  Result<std::optional<std::string>> text = store.Read(kKey, JsonLimits::kRecordBytes);
  if (text && !*text) return;  // no record yet
  Result<GameData> parsed = text ? Parse(**text) : Result<GameData>(text.error());
  if (parsed) {
    CopyRecord(*parsed);
    return;
  }
  // Unreadable: keep it for whoever can mend it, then play on the defaults.
  CopyRecord(GameData(false));
  const std::string why = parsed.error().message;
  if (Status moved = store.MoveAside(kKey); moved) {
    world.log.Warning("the saved record cannot be read (" + why + "); kept it as copy 1 of " +
                      std::to_string(KeyValueStore::kKeepAside) + " and started afresh");
  } else {
    health_.blocked = true;
    world.log.Error("the saved record cannot be read (" + why + ") nor moved aside (" + moved.error().message +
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
  Status stored = World::Current().store().SetString(kKey, ToJson());
  if (!stored) {
    NoteSaveFailure(stored.error().message);
    return false;
  }
  health_.lastFailed = false;
  return true;
}

void GameData::Save() {
  if (Main) Main->SaveData();
}

void GameData::Load() {
  if (Main) Main->LoadData();
}

}  // namespace hue
