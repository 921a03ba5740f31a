// Until the run's finish and end sequences land: just enough for the war to be decided.
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "player/Player.h"

namespace hue {

void Player::Celebrate() {
  const std::vector<Handle<Ally>> crowd = Allys;
  for (const Handle<Ally>& h : crowd)
    if (Ally* a = h.get()) {
      if (Animator* anim = a->Anim.get()) anim->SetTrigger(world().random.Value() > 0.5f ? "Dance1" : "Dance2");
      a->Attacking = false;
    }
  SetTrigger("Run");
  Winner = true;
}

void LevelManager::SetGameOver() {}

}  // namespace hue
