/*
 * Reads the running game's state into a JSON snapshot. Collect finds the level controller, asks
 * Phase for the stage, then adds what the player, the combiner and the game record can tell.
 * Player and record are reached through their static Main and may be absent, which drops their
 * keys from the report.
 */
#include "game/GameReport.h"

#include "combiner/SprayCombiner.h"
#include "flow/LevelManager.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "player/Player.h"
#include "state/GameData.h"

namespace hue {

std::string GameReport::Phase(const LevelManager& level) {
  // Latest phase first: an ended level may still have its runner flagged as playing.
  if (level.LevelEnded) return "Ended";
  const Player* player = Player::Main;
  if (player && player->Attacking) return "War";
  if (player && player->isPlaying()) return "Running";
  if (level.ReadyToPlay) return "Waiting";
  return "Puzzle";
}

std::string GameReport::Outcome(const LevelManager& level) {
  // ResultName gives null while the level is undecided, and a std::string must not be built from a
  // null pointer.
  const char* name = level.Outcome.ResultName();
  return name ? name : "";
}

Json GameReport::Collect(World& world) {
  LevelManager* level = world.FindObjectOfType<LevelManager>(true);
  if (!level) return nullptr;
  Json j = Json::object();
  j["phase"] = Phase(*level);
  if (const GameData* data = GameData::Main) j["level"] = data->LevelIdx;
  const auto& built = level->currentTemplate();
  j["levelTemplate"] = built ? Json(built->name()) : Json(nullptr);
  if (const SprayCombiner* combiner = level->SManager.get()) j["currentOutput"] = combiner->CurrentOutput;
  const char* outcome = level->Outcome.ResultName();
  const char* cause = level->Outcome.CauseName();
  // These two keys stay in the report with a null value while there is nothing to tell, unlike
  // "score" or "crowd", which are missing when their source is.
  j["outcome"] = outcome ? Json(outcome) : Json(nullptr);
  j["lossCause"] = cause ? Json(cause) : Json(nullptr);
  if (const Player* player = Player::Main) {
    j["sprayPower"] = player->SprayPower;
    j["runnerZ"] = player->transform().position().z;
    int crowd = 0;
    // A handle whose figure is gone tests false: three entries with one gone count as 2.
    for (const Handle<Ally>& a : player->Allys) crowd += a ? 1 : 0;
    j["crowd"] = crowd;
  }
  if (const GameData* data = GameData::Main) {
    j["score"] = data->MainScore;
    j["saveFailures"] = data->saveHealth().failures;
  }
  return j;
}

}  // namespace hue
