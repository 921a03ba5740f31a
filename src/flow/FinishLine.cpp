/*
 * Passes the spray's arrival on to the current player, if there is one.
 */
#include "flow/FinishLine.h"

#include "platform/physics/Collider.h"
#include "player/Player.h"

namespace hue {

void FinishLine::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("SprayCol")) return;
  if (Player* player = Player::Main) player->OnFinishReached();
}

}  // namespace hue
