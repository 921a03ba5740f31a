/*
 * Fills with paint while sprayed, at a rate set by the player's spray power, and bursts when full.
 * The trigger callbacks set a flag, Update adds to the fill and shows it on the renderer, and
 * WaitForDestroy starts the timed end.
 */
#include "obstacles/Gear.h"

#include "obstacles/ObstacleBurst.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "player/Player.h"

namespace hue {

void Gear::Reflect(TypeBuilder<Gear>& t) {
  t.Field("GearRenderer", &Gear::GearRenderer).Method("WaitForDestroy", &Gear::WaitForDestroy);
}

void Gear::Awake() {
  // Searched from the obstacle's root, since this component sits on the trigger volume below it.
  DestroyFX = ObstacleRoot(gameObject()).GetComponentInChildren<ParticleEmitter>(true);
  b = PropertyBlock();
}

void Gear::OnTriggerStay(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = true;
}

void Gear::OnTriggerExit(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = false;
}

void Gear::Update() {
  static const int kFillPos = Shader::PropertyToID("_FillPos");
  Player* player = Player::Main;
  if (!Filling || !(FillAmount < 1) || !player) return;
  // At a spray power of 2 the gear fills in about half a second; with no player nothing is added.
  FillAmount += world().time.smoothDeltaTime * player->SprayPower;
  if (MeshRenderer* r = GearRenderer.get()) {
    // It fills with the paint that is sprayed on it.
    static const int kBottomColor = Shader::PropertyToID("_BottomColor");
    static const int kFluidEmission = Shader::PropertyToID("_FluidEmission");
    r->GetPropertyBlock(b);
    b.SetFloat(kFillPos, FillAmount);
    b.SetColor(kBottomColor, player->SprayColor);
    b.SetColor(kFluidEmission, player->SprayColor * 0.3f);
    r->SetPropertyBlock(b);
  }
  // FillAmount never falls, so the check at the top lets Update get here only once.
  if (FillAmount >= 1) WaitForDestroy();
}

void Gear::WaitForDestroy() { StartSequence(IWaitForDestroy()); }

Sequence Gear::IWaitForDestroy() {
  SceneObject& root = ObstacleRoot(gameObject());
  BurstObstacle(root, DestroyFX.get());
  // The effect was found under this root, so the wait gives it time to play before the root is
  // switched off.
  co_await WaitSeconds(1);
  root.SetActive(false);
}

void Gear::HashState(Hasher& h) const {
  h.Add(FillAmount);
  h.Add(Filling);
}

}  // namespace hue
