#include "obstacles/Bucket.h"

#include "audio/SoundPlayer.h"
#include "crowd/Ally.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/anim/Animator.h"
#include "platform/base/Hasher.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "player/Player.h"
#include "support/GameLayers.h"

namespace hue {

void Bucket::Reflect(TypeBuilder<Bucket>& t) { t.Field("BucketMesh", &Bucket::BucketMesh); }

void Bucket::Awake() {
  b = PropertyBlock();
  SceneObject& root = transform().parent() ? transform().parent()->gameObject() : gameObject();
  Anim = root.GetComponent<Animator>();
  MainAlly = root.GetComponentInChildren<Ally>(true);
}

void Bucket::OnTriggerStay(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = true;
}

void Bucket::OnTriggerExit(Collider& other) {
  if (other.gameObject().CompareTag("SprayCol")) Filling = false;
}

void Bucket::Splash() {
  PaintManager* painter = PaintManager::instance;
  Player* player = Player::Main;
  if (!painter || !player) return;
  RaycastHit hit;
  const Vec3 from = transform().position() + Vec3{0, 1, 0};
  if (!world().System<Physics>().Raycast(from, Vec3{0, -1, 0}, 5, Layers::Bit(GameLayers::kGrounds), hit)) return;
  if (!hit.collider) return;
  if (Paintable* surface = hit.collider->gameObject().GetComponent<Paintable>())
    painter->paint(surface, hit.point, SplashBrush::kRadius, SplashBrush::kHardness, SplashBrush::kStrength,
                   player->SprayColor);
}

void Bucket::Update() {
  static const int kFillPos = Shader::PropertyToID("_FillPos");
  Ally* figure = MainAlly.get();
  // Nothing to release, or its figure is busy fighting: the bucket waits.
  if (!figure || figure->gameObject().destroying() || figure->Attacking) return;
  const float sdt = world().time.smoothDeltaTime;

  Player* player = Player::Main;
  if (Filling && FillValue < MaxFillValue && player) {
    FillValue += sdt * player->SprayPower;
    if (MeshRenderer* body = BucketMesh.get()) {
      // It fills with the paint that is sprayed into it.
      static const int kBottomColor = Shader::PropertyToID("_BottomColor");
      static const int kFluidEmission = Shader::PropertyToID("_FluidEmission");
      body->GetPropertyBlock(b);
      b.SetFloat(kFillPos, FillValue / MaxFillValue);
      b.SetColor(kBottomColor, player->SprayColor);
      b.SetColor(kFluidEmission, player->SprayColor * 0.3f);
      body->SetPropertyBlock(b);
    }
    if (FillValue >= MaxFillValue) {
      // The figure inside comes out in the same paint, the crowd's.
      if (!figure->Colored) figure->ChangeColor(player->SprayColor);
      Splash();
      if (Animator* anim = Anim.get()) anim->SetTrigger("Start");
    }
  }

  if (FillValue < MaxFillValue) return;
  // The figure fills up whether or not the spray is still on the bucket.
  float v = sdt;
  if (Renderer* skin = figure->Skin.get()) {
    skin->GetPropertyBlock(b);
    v = b.GetFloat(kFillPos) + sdt;
  }
  figure->SetFillValue(v);  // the whole figure, limbs and all
  if (v < 1) return;
  Filling = false;
  SoundPlayer::Play(SoundType::ObstacleComplete);
  // A figure that already joined by itself (sprayed directly) joins no second time.
  if (!figure->Colored) {
    figure->Type = AllyType::Normal;
    figure->FollowPlayer();
  }
  MainAlly = nullptr;
}

void Bucket::HashState(Hasher& h) const {
  h.Add(FillValue);
  h.Add(Filling);
  h.Add(static_cast<bool>(MainAlly));
}

}  // namespace hue
