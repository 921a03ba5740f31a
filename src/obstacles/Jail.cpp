/*
 * Fills a bar while the cage is sprayed, then frees the figure inside and bursts the cage. Awake
 * finds the effect and the figure under the obstacle's root; Update adds to the fill during
 * contact and, on reaching MaxFillAmount, sends the figure to the crowd before WaitForDestroy
 * starts.
 */
#include "obstacles/Jail.h"

#include "crowd/Ally.h"
#include "obstacles/ObstacleBurst.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "player/Player.h"

namespace hue {

void Jail::Reflect(TypeBuilder<Jail>& t) {
  t.Field("FillBar", &Jail::FillBar)
      .Field("MaxFillAmount", &Jail::MaxFillAmount)
      .Method("WaitForDestroy", &Jail::WaitForDestroy);
}

void Jail::Awake() {
  SceneObject& root = ObstacleRoot(gameObject());
  DestroyFX = root.GetComponentInChildren<ParticleEmitter>(true);
  RainbowGuy = root.GetComponentInChildren<Ally>(true);
}

void Jail::OnTriggerStay(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = true;
}

void Jail::OnTriggerExit(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = false;
}

void Jail::Update() {
  Player* player = Player::Main;
  if (!Filling || !(CurrentFillAmount < MaxFillAmount) || !player) return;
  // With a MaxFillAmount of 3 and a spray power of 2 this takes about 1.5 seconds of contact.
  CurrentFillAmount += world().time.smoothDeltaTime * player->SprayPower;
  // The last step can overshoot: 3.1 of 3 is clamped to 1, so the bar does not grow past its full
  // width.
  const float shown = MaxFillAmount > 0 ? Clamp01(CurrentFillAmount / MaxFillAmount) : 1.0f;
  if (SceneObject* bar = FillBar.get()) bar->transform().SetLocalScale({shown, 1, 1});
  if (CurrentFillAmount < MaxFillAmount) return;

  // A cage without a figure skips this and still bursts.
  if (Ally* guy = RainbowGuy.get()) {
    // Out of the cage before it goes, keeping its place in the world.
    SceneObject* parent = world().FindWithTag("AllyParent");
    // Must come before the burst sequence, which ends by switching off the root and whatever is
    // still under it. With no AllyParent in the world the figure is left without a parent.
    guy->transform().SetParent(parent ? &parent->transform() : nullptr, true);
    guy->FollowPlayer();
    guy->Colored = true;
  }
  WaitForDestroy();
}

void Jail::WaitForDestroy() { StartSequence(IWaitForDestroy()); }

Sequence Jail::IWaitForDestroy() {
  SceneObject& root = ObstacleRoot(gameObject());
  BurstObstacle(root, DestroyFX.get());
  co_await WaitSeconds(1);
  root.SetActive(false);
}

void Jail::HashState(Hasher& h) const {
  h.Add(CurrentFillAmount);
  h.Add(Filling);
}

}  // namespace hue
