#include "game/GameReport.h"

#include "combiner/SprayCombiner.h"
#include "flow/GameData.h"
#include "flow/LevelManager.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "player/Player.h"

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

Json GameReport::Collect(World& world) {
  LevelManager* level = world.FindObjectOfType<LevelManager>(true);
  if (!level) return nullptr;
  Json j = Json::object();
  j["phase"] = Phase(*level);
  if (const GameData* data = GameData::Main) j["level"] = data->LevelIdx;
  const auto& built = level->currentTemplate();
  j["levelTemplate"] = built ? Json(built->name()) : Json(nullptr);
  if (const SprayCombiner* combiner = level->SManager.get()) j["currentOutput"] = combiner->CurrentOutput;
  if (const Player* player = Player::Main) j["sprayPower"] = player->SprayPower;
  return j;
}

}  // namespace hue
