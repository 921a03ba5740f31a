#include "player/Player.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraView.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "platform/anim/AimRig.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/ui/EventSystem.h"

namespace hue {

Player::Player() = default;
Player::~Player() = default;

void Player::Reflect(TypeBuilder<Player>& t) {
  t.Field("SpraySound", &Player::SpraySound)
      .Field("Cam", &Player::Cam)
      .Field("OnGameCameraView", &Player::OnGameCameraView)
      .Field("SprayColor", &Player::SprayColor)
      .Field("SprayPower", &Player::SprayPower)
      .Field("GunMaterial", &Player::GunMaterial)
      .Field("ShootTargetBall", &Player::ShootTargetBall)
      .Field("ShootPoint", &Player::ShootPoint)
      .Field("ShootColliders", &Player::ShootColliders)
      .Field("Gun", &Player::Gun)
      .Field("ShootLine", &Player::ShootLine)
      .Field("SprayParticle", &Player::SprayParticle)
      .Field("SprayCollisionParticle", &Player::SprayCollisionParticle)
      .Field("MoveSpeed", &Player::MoveSpeed)
      .Method("Init", &Player::Init)
      .Method("Restart", &Player::Restart)
      .Method("SetSprayColor", &Player::SetSprayColor);
}

void Player::Awake() {
  // The first runner is reachable from its creation on; Init decides about later ones.
  if (!Main.get()) Main = this;
}

void Player::OnDestroy() {
  if (Main.get() == this) Main = nullptr;
}

Vec3 Player::ClampShootTarget(Vec3 target, float minAhead) {
  return {Clamp(target.x, -kAimSideLimit, kAimSideLimit), 0, Clamp(target.z, minAhead, kAimFarLimit)};
}

void Player::Init() {
  DefaultMoveSpeed = MoveSpeed;

  Player* main = Main.get();
  if (!main || main == this)
    Main = this;
  else
    world().Destroy(gameObject());  // a second runner; its set-up still runs this frame

  ShootTarget = ClampShootTarget(ShootTarget, kAimNearAtSetUp);
  if (SceneObject* nozzle = ShootPoint.get()) {
    Vec3 runner = transform().position();
    Vec3 aim{runner.x + ShootTarget.x, 0, runner.z + ShootTarget.z};
    ShootData = Shooter::GetShootData(nozzle->transform().position(), aim, 0, 1);
  }
  DrawShootLine();
  SetSprayColor();
  if (CameraView* view = OnGameCameraView.get()) view->Zoom = 1;

  // The hit volumes grow along the arc, sized once for the power of this moment.
  if (SceneObject* volumes = ShootColliders.get()) {
    Transform& parent = volumes->transform();
    const int n = parent.childCount();
    for (int i = 0; i < n; ++i) {
      float s = SprayPower * (static_cast<float>(i) / static_cast<float>(n));
      parent.GetChild(i)->SetLocalScale({s, s, s});
    }
  }
  SetTrigger("Idle1");
}

void Player::Restart() {
  // The aim chosen in the last level and the body's constraints stay as they are.
  transform().SetPosition(Vec3::Zero());
  SprayPower = 1;
  CastleLifting = false;
  CurrentZoom = 1;
  MoveSpeed = DefaultMoveSpeed;
  HoldingMouse = false;
  IsPlaying = false;
  Attacking = false;
  Winner = false;
  Allys.clear();
  AllyPos.clear();
  ToggleShowGun(false);
  SetTrigger("Idle1");
  if (AudioSource* sound = SpraySound.get()) sound->mute = true;
  TargetSprayVolume = 0;
}

void Player::ToggleShowGun(bool Show) {
  ParticleEmitter* emitters[] = {SprayParticle.get(), SprayCollisionParticle.get()};
  for (ParticleEmitter* e : emitters) {
    if (!e) continue;
    // Stopping only ends the emission: the spray already in the air lands.
    if (Show)
      e->Play();
    else
      e->Stop();
  }
  // The sound itself keeps playing; its volume eases toward this.
  TargetSprayVolume = Show ? 1.0f : 0.0f;

  Transform& self = transform();
  if (self.childCount() > 1) self.GetChild(1)->gameObject().SetActive(Show);
  if (AimRig* rig = gameObject().GetComponentInChildren<AimRig>(true)) rig->SetEnabled(Show);
  if (SceneObject* marker = ShootTargetBall.get()) marker->SetActive(Show);
  if (SceneObject* nozzle = ShootPoint.get()) nozzle->SetActive(Show);
  if (SceneObject* volumes = ShootColliders.get())
    for (Transform* child : volumes->transform().children()) child->gameObject().SetActive(Show);
}

void Player::SetSprayColor() {
  static const int kBaseColor = Shader::PropertyToID("_BaseColor");
  static const int kEmissionColor = Shader::PropertyToID("_EmissionColor");

  if (ParticleEmitter* spray = SprayParticle.get()) spray->startColor = MinMaxColor(SprayColor);
  TakeGunMaterial();
  if (Material* m = GunMaterial.get()) {
    m->SetColor(kBaseColor, SprayColor);
    m->SetColor(kEmissionColor, SprayColor * 0.5f);
  }
  for (const Handle<Renderer>& r : gunRenderers_)
    if (Renderer* renderer = r.get()) renderer->RefreshEnvironmentLighting();
}

void Player::TakeGunMaterial() {
  if (!GunMaterial || GunMaterial == ownGunMaterial_) return;
  auto own = std::make_shared<Material>(*GunMaterial);
  own->name = GunMaterial->name + " (Player)";
  gunRenderers_.clear();
  auto rebind = [&](SceneObject& root) {
    for (Renderer* r : root.GetComponentsInChildren<Renderer>(true)) {
      bool shows = false;
      for (int i = 0; i < r->materialCount(); ++i)
        if (r->materials[static_cast<size_t>(i)] == GunMaterial) {
          r->SetSharedMaterial(own, i);
          shows = true;
        }
      if (shows) gunRenderers_.emplace_back(r);
    }
  };
  rebind(gameObject());
  if (SceneObject* gun = Gun.get(); gun && !gun->transform().IsChildOf(transform())) rebind(*gun);
  GunMaterial = own;
  ownGunMaterial_ = std::move(own);
}

void Player::DrawShootLine() {
  SceneObject* nozzle = ShootPoint.get();
  if (!nozzle) return;
  const Vec3 p0 = nozzle->transform().position();
  const Vec3 v = ShootData.Velocity;
  const float T = ShootData.Time;
  const Vec3 g = world().gravity;
  auto at = [&](float t) { return p0 + v * t + g * (t * t / 2); };

  if (LineRenderer* line = ShootLine.get()) {
    const int last = kShootLinePoints - 1;
    line->SetPositionCount(kShootLinePoints);
    line->SetPosition(0, p0);
    for (int i = 1; i <= last; ++i) line->SetPosition(i, at(static_cast<float>(i) / last * T));
  }
  // Volumes 1 to 9 sit at tenths of the flight; the first stays at the nozzle.
  if (SceneObject* volumes = ShootColliders.get()) {
    Transform& parent = volumes->transform();
    const int n = std::min(parent.childCount(), 10);
    for (int i = 1; i < n; ++i) parent.GetChild(i)->SetPosition(at(static_cast<float>(i) / 10 * T));
  }
}

void Player::AddAlly(Ally* ally) {
  if (ally && std::find(Allys.begin(), Allys.end(), Handle<Ally>(ally)) == Allys.end()) Allys.emplace_back(ally);
  UpdateFormations();
}

void Player::RemoveAlly(Ally* ally) {
  if (ally) {
    auto it = std::find(Allys.begin(), Allys.end(), Handle<Ally>(ally));
    if (it != Allys.end()) Allys.erase(it);
  }
  UpdateFormations();
}

void Player::UpdateFormations() {
  // A new list: whoever walks the old one (the start of the war) is not disturbed.
  std::vector<Handle<Ally>> members;
  members.reserve(Allys.size());
  for (const Handle<Ally>& a : Allys)
    if (a && !a->gameObject().destroying()) members.push_back(a);
  std::stable_sort(members.begin(), members.end(),
                   [](const Handle<Ally>& x, const Handle<Ally>& y) { return x->RolePower() < y->RolePower(); });
  Allys = std::move(members);

  AllyPos.clear();
  const int n = static_cast<int>(Allys.size());
  const int cols = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))), 0, 5);
  AllyPos.reserve(static_cast<size_t>(n));
  for (int i = 0, c = 0, r = 0; i < n; ++i) {
    AllyPos.push_back(
        {static_cast<float>(c) - static_cast<float>(cols) * 0.5f + 0.35f, 0, -2.0f - static_cast<float>(r)});
    if (++c == cols) {
      c = 0;
      ++r;
    }
  }
  // The last to join (and the stronger roles after them) get the front row.
  std::reverse(AllyPos.begin(), AllyPos.end());
  CurrentZoom = Lerp(1.0f, 1.4f, static_cast<float>(cols) / 5.0f);
  for (int i = 0; i < n; ++i) Allys[static_cast<size_t>(i)]->PosOffset = AllyPos[static_cast<size_t>(i)];
}

Ally* Player::GetRandomAlly() {
  const int k = LevelManager::DrawWithDoubledLast(world().random, static_cast<int>(Allys.size()));
  return k < 0 ? nullptr : Allys[static_cast<size_t>(k)].get();
}

void Player::StartCrowdWar() {
  // Over copies: a figure entering the war may re-lay the formation or the guard list.
  const std::vector<Handle<Ally>> crowd = Allys;
  for (const Handle<Ally>& h : crowd)
    if (Ally* a = h.get()) a->StartWar();
  LevelManager* lm = LevelManager::Instance;
  if (!lm) return;
  const std::vector<Handle<Ally>> guards = lm->Guards;
  for (const Handle<Ally>& h : guards)
    if (Ally* g = h.get()) g->StartWar();
}

void Player::SettleWarWithoutGuards() {
  LevelManager* lm = LevelManager::Instance;
  if (!lm || lm->LevelEnded || Allys.empty()) return;
  for (const Handle<Ally>& g : lm->Guards)
    if (g && !g->gameObject().destroying()) return;
  lm->LevelEnded = true;
  Celebrate();
}

bool Player::IsClickingUI() {
  World* w = World::CurrentOrNull();
  if (!w) return false;
  Vec3 p = w->input.PointerPosition();
  std::vector<UIRaycastResult> hits = EventSystem::RaycastAll(*w, Vec2{p.x, p.y});
  return !hits.empty();
}

Animator* Player::RunnerAnimator() {
  if (!animator_) animator_ = gameObject().GetComponentInChildren<Animator>(true);
  return animator_.get();
}

void Player::SetTrigger(const char* trigger) {
  if (Animator* anim = RunnerAnimator()) anim->SetTrigger(trigger);
}

void Player::HashState(Hasher& h) const {
  h.Add(SprayColor);
  h.Add(SprayPower);
  h.Add(MoveSpeed);
  h.Add(Attacking);
  h.Add(HoldingMouse);
  h.Add(IsPlaying);
  h.Add(Winner);
  h.Add(CastleLifting);
  h.Add(ShootTarget);
  h.Add(ShootData.Velocity);
  h.Add(ShootData.Time);
  h.Add(CurrentZoom);
  h.Add(TargetSprayVolume);
  h.Add(static_cast<uint64_t>(Allys.size()));
}

}  // namespace hue
