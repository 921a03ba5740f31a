/*
 * Turns spray contact into a fill that rises by one a second and, on reaching 1, starts the root's
 * animation. The trigger callbacks just raise and drop a flag; Update does the work and keeps the
 * progress when contact breaks.
 */
#include "obstacles/Bridge.h"

#include "audio/SoundPlayer.h"
#include "platform/anim/Animator.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "player/Player.h"

namespace hue {

void Bridge::Reflect(TypeBuilder<Bridge>& t) { t.Field("Bridges", &Bridge::Bridges); }

void Bridge::Awake() { b = PropertyBlock(); }

void Bridge::OnTriggerStay(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = true;
}

void Bridge::OnTriggerExit(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = false;
}

void Bridge::Update() {
  static const int kFillPos = Shader::PropertyToID("_FillPos");
  // Contact of 0.4 s, a pause and about 0.6 s more complete the fill. From 1 on this check ends
  // the work for good, even if OnTriggerStay raises the flag again.
  if (!Filling || !(FillValue < 1)) return;
  // Seconds of contact: the spray's power plays no part.
  FillValue += world().time.deltaTime;
  // The planks take the paint that is sprayed on them.
  static const int kFillColor = Shader::PropertyToID("_FillColor");
  static const int kEmissionColor = Shader::PropertyToID("_EmissionColor");
  const Player* player = Player::Main;
  for (const Handle<MeshRenderer>& h : Bridges) {
    MeshRenderer* r = h.get();
    if (!r) continue;
    // Starting from the renderer's own block keeps its other properties, and lets one `b` serve
    // plank after plank.
    r->GetPropertyBlock(b);
    b.SetFloat(kFillPos, FillValue);
    // Without a player the fill still rises and the planks keep the colours they had.
    if (player) {
      b.SetColor(kFillColor, player->SprayColor);
      b.SetColor(kEmissionColor, player->SprayColor * 0.08f);
    }
    r->SetPropertyBlock(b);
  }
  if (FillValue >= 1) {
    SoundPlayer::Play(SoundType::ObstacleComplete);
    if (Transform* root = transform().parent())
      if (auto* anim = root->gameObject().GetComponent<Animator>()) anim->SetTrigger("Start");
    Filling = false;
  }
}

void Bridge::HashState(Hasher& h) const {
  h.Add(FillValue);
  h.Add(Filling);
}

}  // namespace hue
