/*
 * Recounts the crowd and the guards from the player's and the level's lists each frame, then
 * compares them with the last counts to update labels and start the pop. Dead handles and objects
 * being destroyed are left out; a missing player or level counts as 0.
 */
#include "flow/CrowdCounter.h"

#include <algorithm>

#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "player/Player.h"

namespace hue {

void CrowdCounter::Reflect(TypeBuilder<CrowdCounter>& t) {
  t.Field("Count", &CrowdCounter::Count)
      .Field("Guards", &CrowdCounter::Guards)
      .Field("WarPart", &CrowdCounter::WarPart)
      .Field("Pop", &CrowdCounter::Pop)
      .Field("PopScale", &CrowdCounter::PopScale)
      .Field("PopTime", &CrowdCounter::PopTime);
}

void CrowdCounter::Update() {
  const Player* player = Player::Main;
  const LevelManager* level = LevelManager::Instance;
  int crowd = 0, guards = 0;
  if (player)
    for (const Handle<Ally>& a : player->Allys) crowd += a && !a->gameObject().destroying();
  if (level)
    for (const Handle<Ally>& g : level->Guards) guards += g && !g->gameObject().destroying();
  const bool war = player && player->Attacking;
  // The count starts at -1, so the first number is written without a punch.
  if (crowd > crowd_ && crowd_ >= 0 && PopTime > 0) pop_ = PopTime;  // a join punches the count
  if (crowd != crowd_ && Count) Count->text = std::to_string(crowd);
  if (guards != guards_ && Guards) Guards->text = std::to_string(guards);
  crowd_ = crowd;
  guards_ = guards;
  // warShown_ forces the first pass to set the part even when there is no war.
  if (!warShown_ || war != war_) {
    if (SceneObject* part = WarPart.get()) part->SetActive(war);
    war_ = war;
    warShown_ = true;
  }
  if (SceneObject* pop = Pop.get()) {
    pop_ = std::max(0.0f, pop_ - world().time.deltaTime);
    const float k = PopTime > 0 ? pop_ / PopTime : 0;
    // Squaring eases the end: at half of PopTime with PopScale 1.35, the scale is 1 + 0.35 * 0.25
    // = 1.0875.
    const float s = 1 + (PopScale - 1) * k * k;
    pop->transform().SetLocalScale({s, s, 1});
  }
}

}  // namespace hue
