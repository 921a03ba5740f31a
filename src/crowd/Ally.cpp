// A figure, in the order of its life:
//   creation ................... Reflect, Awake, BecomeActive
//   its look ................... ChangeColor, SetFillValue, WriteSkin, SetBarShown, GroundSplash,
//                                GroundSplat
//   joining .................... FollowPlayer, EmojiHead
//   a frame .................... Update: Fill, KeepSlot, Fight, LookForOpponent
//   contacts ................... OnTriggerEnter, OnTriggerStay, OnTriggerExit, Engage
//   the fight .................. AddTarget, RemoveTarget, StartWar, OnAttackFinished,
//                                ConvertGuard, SpawnDeathFX, OutcomeCheck, Dance
#include "crowd/Ally.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/SoundPlayer.h"
#include "crowd/CrowdLeader.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/anim/Animator.h"
#include "platform/base/Hasher.h"
#include "platform/content/Template.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/ui/Image.h"
#include "state/Referee.h"
#include "support/GameLayers.h"

namespace hue {

namespace {

// World units per second while closing on an opponent. The crowd's side covers ground twice as
// fast as an enemy.
constexpr float kApproachEnemy = 2, kApproachOther = 4;
// Stamina lost per second for each opponent in the list. Two opponents cost an enemy 2 * 1.5 = 3 a
// second, anyone else 2.
constexpr float kDrainEnemy = 1.5f, kDrainOther = 1.0f;
constexpr float kFreshStaminaMin = 2, kFreshStaminaMax = 3;

// A figure that is destroyed, or doomed this frame, no longer takes part.
bool Exists(const Handle<Ally>& a) {
  Ally* p = a.get();
  return p && !p->gameObject().destroying();
}

// Rebuilds the list in its old order, so the front entry, the one Fight strikes, changes only when
// that opponent itself is gone.
void DropMissing(std::vector<Handle<Ally>>& list) {
  std::vector<Handle<Ally>> alive;
  alive.reserve(list.size());
  for (Handle<Ally>& a : list)
    if (Exists(a)) alive.push_back(std::move(a));
  list = std::move(alive);
}

const char* RandomDance(Random& r) { return r.Value() > 0.5f ? "Dance1" : "Dance2"; }

}  // namespace

void Ally::Reflect(TypeBuilder<Ally>& t) {
  t.Field("Type", &Ally::Type)
      .Field("AttackDamage", &Ally::AttackDamage)
      .Field("DeathFX", &Ally::DeathFX)
      .Field("FillValue", &Ally::FillValue)
      .Field("MaxFillValue", &Ally::MaxFillValue)
      .Field("Colored", &Ally::Colored)
      .Field("Attacking", &Ally::Attacking)
      .Field("GuardingCastle", &Ally::GuardingCastle)
      .Field("SkinColor", &Ally::SkinColor)
      .Field("FillBar", &Ally::FillBar)
      .Field("Skin", &Ally::Skin)
      .Field("Anim", &Ally::Anim)
      .Method("FollowPlayer", &Ally::FollowPlayer)
      .Method("StartWar", &Ally::StartWar);
}

// Creation runs when the figure first becomes active, before its first frame.
void Ally::Awake() { BecomeActive(); }

void Ally::BecomeActive() {
  // A second pass would add another sphere and body and list every limb in parts_ twice.
  if (activated_) return;
  activated_ = true;
  b = PropertyBlock();
  if (Renderer* skin = Skin.get())
    if (Transform* body = skin->transform().parent())
      for (Renderer* r : body->gameObject().GetComponentsInChildren<Renderer>(true))
        if (r != skin) parts_.emplace_back(r);
  // Drawn before the Animator is checked and before the type decides anything, so each figure
  // takes one value from the world's random sequence here whatever its setup.
  const float random = world().random.Value();
  if (Animator* anim = Anim.get()) anim->SetFloat("Random", random);
  // Grey figures get no engagement sphere. engageSphere_ stays empty for them and Update skips the
  // switch.
  if (Type == AllyType::Normal) return;
  if (Type == AllyType::Enemy) {
    gameObject().tag = "Enemies";
    if (GuardingCastle)
      if (Referee* lm = Referee::Current) lm->AddGuards(this);
  }
  // The engagement sphere: a trigger on a frozen body, so physics never moves the figure.
  auto* sphere = gameObject().AddComponent<SphereCollider>();
  auto* body = gameObject().AddComponent<Rigidbody>();
  sphere->radius = kEngageRadius;
  body->FreezeAll();
  sphere->isTrigger = true;
  engageSphere_ = sphere;
}

// The argument c goes to the material only, while SkinColor, which later tints the ground splat
// and the death burst, comes from the leader's brush. Fill and ConvertGuard both pass that same
// brush colour, so the two agree. SkinColor is set before the skin check and so changes even on a
// figure without a skin.
void Ally::ChangeColor(Color c) {
  flash_ = 0;  // the new colour's glow is the one to keep
  static const int kBottomColor = Shader::PropertyToID("_BottomColor");
  static const int kFluidEmission = Shader::PropertyToID("_FluidEmission");
  Renderer* skin = Skin.get();
  if (CrowdLeader* p = CrowdLeader::Current) SkinColor = p->BrushColor();
  if (!skin) return;
  // Loads what the skin already shows, so writing the block back changes the two colours and keeps
  // the fill position.
  skin->GetPropertyBlock(b);
  b.SetColor(kBottomColor, c);
  b.SetColor(kFluidEmission, c * 0.5f);
  WriteSkin();
  skin->RefreshEnvironmentLighting();
}

// t is the filled share of the figure: a FillValue of 4 out of 10 arrives as 0.4, and 1 is full.
void Ally::SetFillValue(float t) {
  static const int kFillPos = Shader::PropertyToID("_FillPos");
  Renderer* skin = Skin.get();
  if (!skin) return;
  skin->GetPropertyBlock(b);
  b.SetFloat(kFillPos, t);
  WriteSkin();
}

// Expects b to hold the skin's current block plus the caller's change, since the whole block is
// copied to the skin and every other part. A caller that skipped GetPropertyBlock would spread
// stale values over the figure.
void Ally::WriteSkin() {
  static const int kFillBase = Shader::PropertyToID("_FillBase");
  // The paint rises from where the figure's feet are.
  b.SetFloat(kFillBase, transform().position().y);
  if (Renderer* skin = Skin.get()) skin->SetPropertyBlock(b);
  for (const Handle<Renderer>& h : parts_)
    if (Renderer* r = h.get()) r->SetPropertyBlock(b);
}

void Ally::SetBarShown(bool shown) {
  Image* bar = FillBar.get();
  if (!bar) return;
  if (Transform* holder = bar->transform().parent()) holder->gameObject().SetActive(shown);
}

// The flags, the leader and the layer are all set before the Referee hears of the join, so
// FigureJoined sees a finished member. Colored also stops Fill from running again, which keeps
// this to one join per figure.
void Ally::FollowPlayer() {
  SetBarShown(false);
  SetTrigger("Run");
  Colored = true;
  player = CrowdLeader::Current.get();
  gameObject().layer = GameLayers::kAllyColored;
  // The level controller gives the join its points, its place in the crowd and its feedback.
  if (Referee* lm = Referee::Current) lm->FigureJoined(*this);
}

SceneObject* Ally::EmojiHead() {
  Transform* head = transform().Find("Head");
  return head ? &head->gameObject() : &gameObject();
}

void Ally::SetTrigger(const char* trigger) {
  if (Animator* anim = Anim.get()) anim->SetTrigger(trigger);
}

// Returns the paintable surface under the figure, or null. hitPoint is written only when the ray
// hits something, so callers use it only after checking the returned pointer.
Paintable* Ally::GroundBelow(Vec3& hitPoint) {
  RaycastHit hit;
  const Vec3 from = transform().position() + Vec3{0, 1, 0};
  // The ray starts one unit above the figure's position, so ground level with its feet is still
  // below the start. With a length of 5 it reaches 4 units under them.
  if (!world().System<Physics>().Raycast(from, Vec3{0, -1, 0}, 5, Layers::Bit(GameLayers::kGrounds), hit))
    return nullptr;
  if (!hit.collider) return nullptr;
  hitPoint = hit.point;
  return hit.collider->gameObject().GetComponent<Paintable>();
}

void Ally::GroundSplash(Color c) {
  PaintManager* painter = PaintManager::instance;
  Vec3 at;
  if (!painter) return;
  if (Paintable* surface = GroundBelow(at))
    painter->paint(surface, at, SplashBrush::kRadius, SplashBrush::kHardness, SplashBrush::kStrength, c);
}

void Ally::GroundSplat(Color c) {
  PaintManager* painter = PaintManager::instance;
  Vec3 at;
  if (!painter) return;
  Paintable* surface = GroundBelow(at);
  if (!surface) return;
  // Each fall its own shape, from where it happened: the world's dice are left alone.
  uint32_t x, z;
  // Copies the raw bits of the coordinates, so even a tiny difference in position changes the
  // hash.
  std::memcpy(&x, &at.x, sizeof x);
  std::memcpy(&z, &at.z, sizeof z);
  const uint32_t h = (x * 0x9E3779B1u) ^ (z * 0x85EBCA77u + 0x165667B1u);
  // The top 24 bits give 0 to 16777215. Adding 1 and dividing by 2^24 makes the smallest seed
  // 1/16777216 and the largest exactly 1, so it is never 0.
  const float seed = static_cast<float>((h >> 8) + 1) * (1.0f / 16777216.0f);  // (0, 1]
  painter->splat(surface, at, SplashBrush::kRadius, SplashBrush::kSplatHardness, SplashBrush::kStrength, c, seed);
}

void Ally::Turn(Vec3 lookAlong) {
  if (lookAlong.SqrLength() < 1e-12f) return;  // nowhere to face: keep the facing
  Transform& t = transform();
  // Covers a share of the remaining turn each frame: at 60 frames a second, 9 / 60 = 0.15 of it.
  // Callers pass the reverse of the walking direction, because the figure's forward axis points
  // out of its back.
  t.SetRotation(
      Lerp(t.rotation(), Quat::LookRotation(lookAlong, Vec3::Up()), world().time.smoothDeltaTime * kTurnRate));
}

// The order of the steps matters. A figure that fills up in Fill can start towards its slot in the
// same frame, and a fighter left without opponents by Fight gets a new one, or stops, in
// LookForOpponent. Filling, stamina and the flash use the plain frame time, movement and turning
// the smoothed one.
void Ally::Update() {
  const float dt = world().time.deltaTime;
  const float sdt = world().time.smoothDeltaTime;
  CrowdLeader* main = CrowdLeader::Current;
  EaseFlash(dt);

  // In the castle fight opponents are paired by the war itself, so the reach for
  // engagement on contact rests until the next run.
  if (Collider* sphere = engageSphere_.get(); sphere && main && sphere->enabled() == main->AtWar())
    sphere->SetEnabled(!main->AtWar());

  Fill(dt, main);
  KeepSlot(sdt);
  Fight(dt, sdt, main);
  LookForOpponent(main);
}

void Ally::Fill(float dt, CrowdLeader* main) {
  if (Filling && !Colored && !Attacking && Type == AllyType::Normal) {
    if (FillValue < MaxFillValue) {
      // Colour and splash belong to the first paint. Once FillValue has risen above 0 this block
      // is passed over.
      if (FillValue == 0 && main) {
        ChangeColor(main->BrushColor());
        GroundSplash(main->BrushColor());
      }
      // With a brush power of 5 and a MaxFillValue of 10, a figure needs 2 seconds in the spray.
      // Leaving the spray stops the filling but keeps what was gained.
      if (main) FillValue += dt * main->BrushPower();
      const float fraction = MaxFillValue > 0 ? FillValue / MaxFillValue : 1.0f;
      SetFillValue(fraction);
      if (Image* bar = FillBar.get()) bar->fillAmount = fraction;
    }
    // Full joins at once: the spray may be gone by the next frame, and a full figure left
    // standing would be lost for good.
    if (FillValue >= MaxFillValue) FollowPlayer();
  }
}

void Ally::KeepSlot(float sdt) {
  Transform& self = transform();
  CrowdLeader* followed = player.get();
  if (Colored && !Attacking && followed && !followed->AtWar()) {
    const Vec3 leader = followed->transform().position();
    const Vec3 pos = self.position();
    // The offset is added along the world axes, so the formation does not swing round when the
    // leader turns.
    Vec3 slot = leader + PosOffset;
    const Vec3 rel = pos - leader;
    // On the way to a wing slot it passes beside him, not through him.
    const bool stepOut =
        std::fabs(PosOffset.x) > kLeaderLane && std::fabs(rel.x) < kLeaderLane && rel.z > -kLeaderShadowDepth;
    // Only the sideways part of the way is kept. With the leader at the origin, an offset of (2,
    // 0, -3) and the figure at (0.2, 0, 5), the goal becomes (2, 0, 5). Once it is 0.75 or more to
    // the side, it heads for the real slot.
    if (stepOut) slot = {slot.x, pos.y, pos.z};
    const Vec3 d = (slot - pos).Normalized();
    const Vec3 flat{d.x, 0, d.z};
    // Stepping out ignores the tolerance. For a slot at x = 1 and a figure at x = 0.6, the
    // sideways goal is just 0.4 away, and the tolerance alone would leave it standing in the
    // leader's lane.
    if (stepOut || Distance(pos, slot) > kSlotTolerance) {
      self.SetPosition(pos + flat * (sdt * followed->LeaderSpeed()));
      Turn(flat * -1.0f);
    } else {
      // The half turn matches the reversed facing used while walking, so a figure in its slot
      // looks the way the leader does.
      const Quat facing = followed->transform().rotation() * Quat::AngleAxis(180, Vec3::Up());
      self.SetRotation(Lerp(self.rotation(), facing, sdt * kTurnRate));
    }
  }
}

void Ally::Fight(float dt, float sdt, CrowdLeader* main) {
  Transform& self = transform();
  if (Attacking && !AttackTarget.empty() && main) {
    Ally* first = AttackTarget.front().get();
    if (first) {
      const Vec3 pos = self.position();
      const Vec3 to = first->transform().position();
      const Vec3 d = (to - pos).Normalized();
      // Height is dropped so that the figure stays at its own level while it approaches.
      const Vec3 flat{d.x, 0, d.z};
      if (Distance(pos, to) > kStrikeDistance) {
        // NearAttack remembers which side of the strike distance the figure was on, so the run and
        // attack triggers fire on crossing it and not every frame.
        if (NearAttack) {
          NearAttack = false;
          SetTrigger("Run");
        }
        self.SetPosition(pos + flat * (sdt * (Type == AllyType::Enemy ? kApproachEnemy : kApproachOther)));
      } else {
        if (!NearAttack) {
          NearAttack = true;
          SetTrigger(world().random.Value() > 0.5f ? "Attack1" : "Attack2");
          Flash();  // the strike lands
        }
        if (AttackDamage > 0) {
          const float rate = Type == AllyType::Enemy ? kDrainEnemy : kDrainOther;
          // Every opponent in the list counts, including those still on their way. A member with 1
          // stamina and two opponents lasts half a second, an enemy with 3 stamina and two
          // opponents one second.
          AttackDamage -= dt * static_cast<float>(AttackTarget.size()) * rate;
          if (AttackDamage <= 0 && !AttackTarget.empty()) {
            // Comes before OnAttackFinished because a converted guard takes the brush colour
            // there. The mark on the ground keeps the colour it fought in.
            GroundSplat(SkinColor);
            OnAttackFinished();
          }
        }
      }
      Turn(flat * -1.0f);
    }
  }
}

void Ally::LookForOpponent(CrowdLeader* main) {
  if (Attacking && AttackTarget.empty() && !gameObject().destroying()) {
    // Outside the war nobody is assigned an opponent. Clearing Attacking lets KeepSlot take a
    // member back to its slot.
    if (!main || !main->AtWar()) {
      Attacking = false;
      SetTrigger("Run");
      return;
    }
    if (Type == AllyType::Enemy) {
      if (!main->HasCrowd()) {
        Attacking = false;
        return;
      }
      Ally* t = main->GetRandomAlly();
      AddTarget(t);
      // Each pairing made here starts with new stamina between 2 and 3, replacing whatever was
      // left. StartWar, in contrast, keeps the remaining stamina.
      AttackDamage = world().random.Range(kFreshStaminaMin, kFreshStaminaMax);
      Attacking = !AttackTarget.empty();
      // The pairing is entered on both sides, so that both figures approach and both lose stamina.
      if (!AttackTarget.empty() && t) {
        t->Attacking = true;
        t->AddTarget(this);
      }
    } else {
      Referee* lm = Referee::Current;
      if (!lm || lm->CastleGuards().empty()) {
        Attacking = false;
        return;
      }
      Ally* t = lm->GetRandomGuards();
      AddTarget(t);
      AttackDamage = world().random.Range(kFreshStaminaMin, kFreshStaminaMax);
      if (t) {
        t->AddTarget(this);
        t->Attacking = !t->AttackTarget.empty();
      }
    }
    // Reached with an empty list when the figure picked was null or already being destroyed, as
    // AddTarget drops such entries. The four idles are equally likely: 0.6, for example, gives
    // Idle2.
    if (AttackTarget.empty()) {
      Attacking = false;
      const float r = world().random.Value();
      SetTrigger(r > 0.75f ? "Idle1" : r > 0.5f ? "Idle2" : r > 0.25f ? "Idle3" : "Idle4");
    }
  }
}

void Ally::OnTriggerEnter(Collider& other) {
  SceneObject& o = other.gameObject();
  if (o.CompareTag("SprayCol")) {
    if (Type == AllyType::Normal) SetBarShown(!Colored);
  } else if (o.CompareTag("Ally")) {
    Engage(o.GetComponent<Ally>());
  }
}

// Filling is set on every contact report and stays set between them until OnTriggerExit clears it,
// so Update can rely on it in each frame.
void Ally::OnTriggerStay(Collider& other) {
  if (Type == AllyType::Normal && other.gameObject().CompareTag("SprayCol")) Filling = true;
}

void Ally::OnTriggerExit(Collider& other) {
  if (Type == AllyType::Normal && other.gameObject().CompareTag("SprayCol")) Filling = false;
}

// Only an enemy opens a fight on contact, and only with a crowd member who is not fighting yet.
// Attacking is then set on both, which takes the member out of KeepSlot and into Fight.
void Ally::Engage(Ally* t) {
  // A collider tagged "Ally" without a figure on its object has nobody to engage.
  if (Type != AllyType::Enemy || Attacking || !t || t == this) return;
  if (t->Attacking || !t->Colored) return;
  AddTarget(t);
  SetTrigger("Run");
  Attacking = !AttackTarget.empty();
  t->AttackTarget.emplace_back(this);
  t->Attacking = !t->AttackTarget.empty();
}

void Ally::PruneTargets() { DropMissing(AttackTarget); }

// A null or doomed figure is appended and pruned again at once, so callers check whether the list
// is empty to learn if the pairing worked. New opponents go to the back, leaving the current front
// one as the target.
void Ally::AddTarget(Ally* t) {
  AttackTarget.emplace_back(t);
  PruneTargets();
  if (Type == AllyType::Enemy && !AttackTarget.empty()) SetTrigger("Run");
}

// Called on each opponent of a figure that fell or changed sides. A survivor with nobody left to
// fight is paired again during the war. Otherwise an enemy goes idle and a member runs back to the
// crowd.
void Ally::RemoveTarget(Ally* a) {
  for (auto it = AttackTarget.begin(); it != AttackTarget.end(); ++it)
    if (it->get() == a) {
      AttackTarget.erase(it);
      break;
    }
  PruneTargets();
  CrowdLeader* main = CrowdLeader::Current;
  if (Type != AllyType::Enemy && main) main->UpdateFormations();
  // A figure with no stamina left is being defeated itself and must not be given a new opponent.
  if (AttackTarget.empty() && AttackDamage > 0) {
    if (main && main->AtWar()) {
      StartWar();
    } else {
      Attacking = false;
      SetTrigger(Type == AllyType::Enemy ? "Idle1" : "Run");
    }
  }
  // Comes last: OnAttackFinished has already reported the loss to the Referee or the leader before
  // opponents are told, so the check runs after that report.
  OutcomeCheck();
}

void Ally::StartWar() {
  // Makes a repeated call harmless: a figure that already has an opponent keeps it.
  if (!AttackTarget.empty()) return;
  CrowdLeader* main = CrowdLeader::Current;
  Referee* lm = Referee::Current;
  Ally* t = nullptr;
  if (Type == AllyType::Enemy)
    t = main ? main->GetRandomAlly() : nullptr;
  else
    t = lm ? lm->GetRandomGuards() : nullptr;
  if (Anim) SetTrigger(lm && lm->Decided() ? "Dance1" : "Run");
  AddTarget(t);
  Attacking = !AttackTarget.empty();
  // AddTarget has already dropped a doomed t from this side, so t must not receive an entry
  // pointing back either.
  if (t && Exists(Handle<Ally>(t))) {
    t->Attacking = !AttackTarget.empty();
    t->AddTarget(this);
  }
}

bool Ally::HasRainbowTarget() const {
  for (const Handle<Ally>& a : AttackTarget)
    if (const Ally* p = a.get(); p && p->Type == AllyType::Rainbow) return true;
  return false;
}

namespace {
constexpr float kFlashTime = 0.12f;
}

void Ally::Flash() {
  static const int kFluidEmission = Shader::PropertyToID("_FluidEmission");
  Renderer* skin = Skin.get();
  if (!skin) return;
  skin->GetPropertyBlock(b);
  // The glow is saved only when no flash is running. A second strike within the 0.12 seconds would
  // otherwise store the flash's own light as the colour to return to.
  if (flash_ <= 0) {
    const MaterialProperty* p = skin->FindProperty(kFluidEmission);
    glow_ = p ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : Color{};
  }
  b.SetColor(kFluidEmission, {0.9f, 0.9f, 0.85f, 1});
  WriteSkin();
  flash_ = kFlashTime;
}

void Ally::EaseFlash(float dt) {
  static const int kFluidEmission = Shader::PropertyToID("_FluidEmission");
  if (flash_ <= 0) return;
  flash_ -= dt;
  // The glow is written back once, in the frame the timer runs out. At 0.05 seconds a frame, 0.12
  // falls to 0.07, 0.02 and -0.03, so the third frame restores it.
  if (flash_ > 0) return;
  if (Renderer* skin = Skin.get()) {
    skin->GetPropertyBlock(b);
    b.SetColor(kFluidEmission, glow_);
    WriteSkin();
  }
}

void Ally::OnAttackFinished() {
  if (Type == AllyType::Enemy) {
    // Reported before the conversion is considered, so a guard that changes sides is first
    // reported as fallen and then as converted.
    if (AttackDamage <= 0)
      if (Referee* lm = Referee::Current) lm->GuardFell(*this);
    if (!AttackTarget.empty() && AttackDamage <= 0 && HasRainbowTarget()) {
      ConvertGuard();
      return;
    }
  } else {
    if (AttackDamage <= 0) {
      if (CrowdLeader* p = player.get()) p->RemoveAlly(this);
      // The player should feel every member lost.
      if (Referee* lm = Referee::Current) lm->FigureFell(*this);
    }
    SoundPlayer::Play(SoundType::Death);
  }
  if (AttackDamage > 0) return;

  // A rainbow figure's burst keeps its own colours. The others are tinted with SkinColor.
  SpawnDeathFX(Type != AllyType::Rainbow);
  // Over a copy: each opponent's reply may pair it anew while the walk goes on.
  const std::vector<Handle<Ally>> opponents = AttackTarget;
  // This figure still exists during the walk, so pruning would not remove it from the lists. Each
  // opponent has to be told explicitly, before the object is destroyed.
  for (const Handle<Ally>& h : opponents)
    if (Ally* a = h.get()) a->RemoveTarget(this);
  world().Destroy(gameObject());
}

// Turns a beaten guard into a crowd member in place of destroying it. Attacking stays set while
// the list ends up empty, so LookForOpponent, later in the same frame, finds it a guard to fight
// or sends it running with the crowd.
void Ally::ConvertGuard() {
  CrowdLeader* main = CrowdLeader::Current;
  if (main) ChangeColor(main->BrushColor());
  SetFillValue(1);
  Type = AllyType::Normal;
  player = main;
  Colored = true;
  // The level controller puts it in the crowd and gives the points.
  if (Referee* lm = Referee::Current) lm->GuardConverted(*this);
  // Cleared only after GuardConverted, which therefore still sees the figure marked as a guard.
  GuardingCastle = false;
  const std::vector<Handle<Ally>> opponents = AttackTarget;
  for (const Handle<Ally>& h : opponents)
    if (Ally* a = h.get()) a->RemoveTarget(this);
  AttackDamage = world().random.Range(0.9f, 1.1f);
  // Cleared after the walk, which also discards any pairing an opponent's reply made with this
  // figure in the meantime.
  AttackTarget.clear();
  SpawnDeathFX(true);
}

void Ally::SpawnDeathFX(bool recolour) {
  // A figure without a burst simply has none.
  if (!DeathFX) return;
  SceneObject* fx = Instantiate(DeathFX, transform().position(), Quat::Identity());
  if (!fx || !recolour) return;
  for (ParticleEmitter* e : fx->GetComponentsInChildren<ParticleEmitter>(true)) e->startColor = MinMaxColor(SkinColor);
}

void Ally::OutcomeCheck() {
  CrowdLeader* main = CrowdLeader::Current;
  Referee* lm = Referee::Current;
  if (!main || !lm || !main->AtWar() || lm->Decided()) return;
  // The guards are checked first, so if both sides are empty at once the level is won. Decide must
  // return true before the ending starts.
  if (lm->CastleGuards().empty()) {
    if (lm->Decide(LevelOutcome::Result::Won)) main->Celebrate();
    return;
  }
  if (main->HasCrowd()) return;
  if (lm->Decide(LevelOutcome::Result::Lost, LevelOutcome::Cause::CrowdDefeated)) main->LoseWar();
}

// With Attacking cleared, neither Fight nor LookForOpponent acts, so nothing there replaces the
// dance with another animation.
void Ally::Dance() {
  SetTrigger(RandomDance(world().random));
  Attacking = false;
}

void Ally::PruneAttackTargets(World& world) {
  for (Ally* a : world.FindObjectsOfType<Ally>()) a->PruneTargets();
}

// Covers the state that steers the figure's behaviour. The opponents enter only by their number,
// and the flash and colours are left out.
void Ally::HashState(Hasher& h) const {
  h.Add(static_cast<int>(Type));
  h.Add(AttackDamage);
  h.Add(FillValue);
  h.Add(Colored);
  h.Add(Attacking);
  h.Add(Filling);
  h.Add(NearAttack);
  h.Add(PosOffset);
  h.Add(static_cast<uint64_t>(AttackTarget.size()));
}

}  // namespace hue
