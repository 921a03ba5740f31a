// The runner, in the order of a level:
//   creation and set-up ........ Reflect, Awake, Init, Restart
//   the gun and its look ....... ToggleShowGun, SetSprayColor, TakeGunMaterial, DrawShootLine
//   a frame of the run ......... Update: PressAccepted, OnPress, Aim, EaseSprayVolume, Move,
//                                MoveInWar, OnGround, Drown, PlaceMarker
//   contacts ................... OnTriggerEnter (colour gates), OnTriggerStay (the finish)
//   the war's end .............. OnFinishReached, Celebrate, LoseWar, ILiftCastle
//   the crowd .................. AddAlly, RemoveAlly, UpdateFormations, GetRandomAlly,
//                                StartCrowdWar, DanceCrowd, DanceGuards, SettleWarWithoutGuards
//   helpers and the hash ....... IsClickingUI, RunnerAnimator, SetTrigger, HashState
#include "player/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundPlayer.h"
#include "camera/CameraView.h"
#include "crowd/Ally.h"
#include "objects/Castle.h"
#include "objects/ColorGate.h"
#include "painting/PaintManager.h"
#include "painting/SprayPaint.h"
#include "platform/anim/AimRig.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Hasher.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIRect.h"
#include "state/GameData.h"
#include "state/Referee.h"
#include "support/GameLayers.h"
#include "support/SingleInstance.h"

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
      .Field("SplashFX", &Player::SplashFX)
      .Field("ShootPoint", &Player::ShootPoint)
      .Field("ShootColliders", &Player::ShootColliders)
      .Field("Gun", &Player::Gun)
      .Field("ShootLine", &Player::ShootLine)
      .Field("SprayParticle", &Player::SprayParticle)
      .Field("SprayCollisionParticle", &Player::SprayCollisionParticle)
      .Field("MoveSpeed", &Player::MoveSpeed)
      .Method("Init", &Player::Init)
      .Method("Restart", &Player::Restart)
      .Method("SetSprayColor", &Player::SetSprayColor)
      .Method("OnFinishReached", &Player::OnFinishReached)
      .Method("Celebrate", &Player::Celebrate);
}

void Player::Awake() {
  // The first runner is reachable from its creation on; Init decides about later ones.
  if (!Main.get()) ClaimSingle(*this, Main, CrowdLeader::Current);
  // The painters on the runner's spray take their brush from it.
  for (SprayPaint* painter : gameObject().GetComponentsInChildren<SprayPaint>(true)) painter->Brush = this;
}

void Player::OnDestroy() { ReleaseSingle(*this, Main, CrowdLeader::Current); }

// The target is an offset from the runner, not a world point. Its height is dropped, and minAhead
// differs between set-up and the run.
Vec3 Player::ClampShootTarget(Vec3 target, float minAhead) {
  return {Clamp(target.x, -kAimSideLimit, kAimSideLimit), 0, Clamp(target.z, minAhead, kAimFarLimit)};
}

void Player::Init() {
  DefaultMoveSpeed = MoveSpeed;

  ClaimSingle(*this, Main, CrowdLeader::Current);  // a second runner goes; its set-up still runs this frame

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
  // Undoes the zero speed a drowning leaves behind; without it the next run would stand still.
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
  // The second child is shown and hidden with the gun, so the order of the runner's children
  // matters here.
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
  // Must come before the colouring, so the colour goes to the runner's own copy and not to a
  // material that other objects share.
  TakeGunMaterial();
  if (Material* m = GunMaterial.get()) {
    m->SetColor(kBaseColor, SprayColor);
    m->SetColor(kEmissionColor, SprayColor * 0.5f);
  }
  for (const Handle<Renderer>& r : gunRenderers_)
    if (Renderer* renderer = r.get()) renderer->RefreshEnvironmentLighting();
}

// Replaces GunMaterial with a private copy in each renderer slot that used it and remembers those
// renderers for SetSprayColor. Later calls return at once, because GunMaterial is then the copy;
// assigning another material makes the next call copy again.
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
  // A gun kept outside the runner's hierarchy was not reached by the first pass.
  if (SceneObject* gun = Gun.get(); gun && !gun->transform().IsChildOf(transform())) rebind(*gun);
  // Only after both passes: rebind finds the slots by comparing them with the old GunMaterial.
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
  // Position after t seconds of free flight from the nozzle: start, plus velocity times t, plus
  // half the gravity times t squared.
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
    // The fraction is of ten, whatever the number of children: volume 5 sits at half the flight
    // time.
    for (int i = 1; i < n; ++i) parent.GetChild(i)->SetPosition(at(static_cast<float>(i) / 10 * T));
  }
}

namespace {

// One NaN or infinite component makes the whole arc unusable, since each drawn point is computed
// from all of them.
bool Finite(const hue::ShootData& d) {
  return std::isfinite(d.Velocity.x) && std::isfinite(d.Velocity.y) && std::isfinite(d.Velocity.z) &&
         std::isfinite(d.Time);
}

}  // namespace

// The order within a frame matters. A press comes before aiming, so the drag start is set when Aim
// reads it. The release comes after aiming, so the last pointer position still counts. The marker
// is placed again at the end because Move may have shifted the runner since Aim.
void Player::Update() {
  if (PressAccepted()) OnPress();
  if (HoldingMouse && !Attacking) Aim();
  EaseSprayVolume();
  if (IsPlaying) Move();
  if (world().input.PointerUp()) HoldingMouse = false;
  if (CameraView* view = OnGameCameraView.get())
    view->Zoom = Lerp(view->Zoom, CurrentZoom, 2 * world().time.smoothDeltaTime);
  PlaceMarker();
}

bool Player::PressAccepted() {
  if (!world().input.PointerDown() || Attacking) return false;
  // Once the outcome is decided (a drowning too) only the next level build reopens the run.
  Referee* level = Referee::Current;
  if (!level || !level->RunMayStart()) return false;
  return !IsClickingUI();
}

void Player::OnPress() {
  World& w = world();
  GameData* data = GameData::Main;
  Json params = Json::object();
  params["level"] = std::to_string(data ? data->LevelIdx : 0);
  w.analytics().Send("game_started", params);
  if (SprayPower < 1) SprayPower = 0.3f;
  if (Camera* cam = Cam.get()) MouseStartPos = cam->ScreenToViewportPoint(w.input.PointerPosition());
  HoldingMouse = true;
  if (!IsPlaying)
    if (PaintManager* paint = PaintManager::instance) paint->StartSequence(paint->RefreshRoads());
  IsPlaying = true;
  ShootStartPos = ShootTarget;
  SetTrigger("Run");
  if (Referee* level = Referee::Current) level->RunStarted();
  ToggleShowGun(true);
  if (AudioSource* sound = SpraySound.get()) sound->mute = !(data && data->UseSound);
  SetUpSprayEmitters();
  Castle* castle = Castle::Instance;
  CastlePos = castle ? castle->WarStandPoint() : nullptr;
  transform().SetRotation(Quat::Identity());
}

void Player::SetUpSprayEmitters() {
  ParticleEmitter* spray = SprayParticle.get();
  if (!spray) return;
  // Power 3 and above gives the full spray. At power 1, p is 1/3: the size is about 0.27 down to
  // half of that, and the rate is 60 + 440 / 3, cut to 206.
  const float p = Clamp01(SprayPower / 3);
  const float L = Lerp(0.2f, 0.4f, p);
  spray->startSize = MinMax(L, L * 0.5f);
  spray->rateOverTime = static_cast<float>(static_cast<int>(Lerp(60, 500, p)));
}

// Turns the drag since the press into a target, then solves two arcs to it: one for the drawn line
// and the hit volumes, one for the spray particles.
void Player::Aim() {
  World& w = world();
  Vec3 d;
  if (Camera* cam = Cam.get()) d = cam->ScreenToViewportPoint(w.input.PointerPosition()) - MouseStartPos;
  // Viewport coordinates make the drag independent of the resolution: moving up by a tenth of the
  // view adds 0.1 * 3.5 * 15 = 5.25 to the distance ahead, before clamping.
  ShootTarget = ClampShootTarget(ShootStartPos + Vec3{d.x * 2 * RoadWidth, 0, d.y * 3.5f * 15}, kAimNearInRun);
  // Placed first, because the aim below is read back from the marker.
  PlaceMarker();
  SceneObject* marker = ShootTargetBall.get();
  const Vec3 runner = transform().position();
  const Vec3 aim =
      marker ? marker->transform().position() : Vec3{runner.x + ShootTarget.x, 0, runner.z + ShootTarget.z};
  if (SceneObject* gun = Gun.get()) {
    Vec3 from = gun->transform().position();
    // The gun looks at a point 3 units above the target.
    gun->transform().SetRotation(Quat::LookRotation((aim + Vec3{0, 3, 0} - from).Normalized(), Vec3::Up()));
  }
  SceneObject* nozzle = ShootPoint.get();
  if (!nozzle) return;
  const Vec3 p0 = nozzle->transform().position();
  // A gravity that is not downward has no arc: the last good one stays.
  if (hue::ShootData line = Shooter::GetShootData(p0, aim, 1, 1); Finite(line)) ShootData = line;

  if (ParticleEmitter* spray = SprayParticle.get()) {
    // Particles fall with their own share of the world's gravity, so they need a separate solution
    // to reach the same target.
    const float gp = w.gravity.y * spray->gravityModifier;
    hue::ShootData s = Shooter::GetShootData(p0, aim, gp, -1, 1);
    if (Finite(s)) {
      const Vec3 v = s.Velocity;
      const float k = SprayPower;
      // Power is also the spread on each axis: with power 1 and v.x = 2 the particles get 1 to 3.
      // The collision emitter below flies the exact arc without a spread.
      spray->velocityOverLifetime =
          MinMax3(MinMax(v.x - k, v.x + k), MinMax(v.y - k, v.y + k), MinMax(v.z - k, v.z + k));
      if (ParticleEmitter* exact = SprayCollisionParticle.get()) exact->velocityOverLifetime = MinMax3(v);
      // Outlives the flight by 20 to 40 percent, so particles do not vanish before they land.
      spray->startLifetime = MinMax(s.Time * w.random.Range(1.2f, 1.4f));
    }
  }
  DrawShootLine();
}

void Player::EaseSprayVolume() {
  AudioSource* sound = SpraySound.get();
  // Covers 0.3 of the remaining gap on each call: from 0 toward 1 the volume goes 0.3, 0.51,
  // 0.657.
  if (sound && sound->volume != TargetSprayVolume) sound->volume = Lerp(sound->volume, TargetSprayVolume, 0.3f);
}

void Player::Move() {
  const float dt = world().time.deltaTime;
  const float sdt = world().time.smoothDeltaTime;
  Referee* level = Referee::Current;
  Transform& t = transform();
  if (Attacking) {
    if (level) level->SetLevelProgress(1);
    MoveInWar(dt, sdt);
  } else {
    t.SetPosition(t.position() + Vec3::Forward() * (dt * MoveSpeed));
    // Without a castle, or with its stand point on the start line, there is nothing to measure by.
    SceneObject* goal = CastlePos.get();
    const float goalZ = goal ? goal->transform().position().z : 0;
    if (level && goalZ != 0) level->SetLevelProgress(t.position().z / goalZ);
  }
  if (!CastleLifting && !OnGround()) Drown();
}

void Player::MoveInWar(float dt, float sdt) {
  Transform& t = transform();
  if (CastleLifting) {
    if (SceneObject* ride = CastlePos.get()) {
      t.SetPosition(ride->transform().position());
      t.SetRotation(ride->transform().rotation());
    }
    return;
  }
  SceneObject* goal = (Winner ? CastleEntrance : WarStandPos).get();
  if (!goal) return;  // a level without a castle: the runner stands where the war began
  const Vec3 target = goal->transform().position();
  Vec3 dir = (target - t.position()).Normalized();
  dir.y = 0;
  const float dist = Distance(target, t.position());
  SceneObject* entrance = CastleEntrance.get();
  if (dist > 1) {
    // Never past the goal, however long the frame.
    const float step = std::min(dt * MoveSpeed * 2, std::max(0.0f, target.z - t.position().z));
    t.SetPosition(t.position() + Vec3::Forward() * step);
    t.SetRotation(Lerp(t.rotation(), Quat::LookRotation(dir, Vec3::Up()), sdt * 8));
    if (Distance(target, t.position()) <= 1) SetTrigger("Idle1");
    return;
  }
  if (Winner) {
    CastleLifting = true;
    if (Castle* castle = Castle::Instance)
      if (Animator* anim = castle->gameObject().GetComponent<Animator>()) anim->SetTrigger("Start");
    StartSequence(ILiftCastle());
    if (Castle* castle = Castle::Instance) castle->Celebrate();
    if (Referee* level = Referee::Current) level->CastleTaken();
  }
  if (entrance) t.SetRotation(Lerp(t.rotation(), entrance->transform().rotation(), sdt * 8));
}

bool Player::ScreenBox(const Camera& cam, Rect& box) const {
  const Vec3 at = transform().position();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner{k & 1 ? kBodyHalfWidth : -kBodyHalfWidth, k & 2 ? kBodyHeight : 0.0f,
                      k & 4 ? kBodyHalfDepth : -kBodyHalfDepth};
    const Vec3 s = cam.WorldToScreenPoint(at + corner);
    if (!(s.z > 0)) return false;
    x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
  }
  box = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// The ray starts above the runner's position and tests the ground layer only, so other colliders
// underfoot do not count as ground.
bool Player::OnGround() {
  RaycastHit hit;
  const Vec3 from = transform().position() + Vec3{0, kGroundRayLift, 0};
  return world().System<Physics>().Raycast(from, Vec3{0, -1, 0}, kGroundRayLength, Layers::Bit(GameLayers::kGrounds),
                                           hit);
}

void Player::Drown() {
  IsPlaying = false;
  SetTrigger("JumpDead");
  ToggleShowGun(false);
  if (Rigidbody* body = gameObject().GetComponent<Rigidbody>()) body->FreezeAll();
  MoveSpeed = 0;
  SoundPlayer::Play(SoundType::Drown);
  // A splash where he goes in, so a fall reads as a fall into the water.
  if (SplashFX) Instantiate(SplashFX, transform().position(), Quat::Identity());
  // A level already decided (lost at the finish, or won) keeps its one outcome.
  if (Referee* level = Referee::Current) level->Decide(LevelOutcome::Result::Lost, LevelOutcome::Cause::Drowned);
}

void Player::PlaceMarker() {
  SceneObject* marker = ShootTargetBall.get();
  if (!marker) return;
  const Vec3 runner = transform().position();
  // The offset is added in world axes, so turning the runner does not swing the target. The marker
  // lies at height 0.
  marker->transform().SetPosition({runner.x + ShootTarget.x, 0, runner.z + ShootTarget.z});
}

void Player::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("ColorGate")) return;
  if (ColorGate* gate = other.gameObject().GetComponent<ColorGate>()) {
    SprayColor = gate->GateColor;
    SetSprayColor();
  }
}

void Player::OnTriggerStay(Collider& other) {
  if (!other.gameObject().CompareTag("FinishLine") || Attacking) return;
  Castle* castle = Castle::Instance;
  WarStandPos = castle ? castle->WarStandPoint() : nullptr;
  CastleEntrance = castle ? castle->Entrance() : nullptr;
  CastlePos = castle ? castle->RidePoint() : nullptr;
  Attacking = true;
  // The war needs no aim: its ring would stay behind on the road.
  if (SceneObject* marker = ShootTargetBall.get()) marker->SetActive(false);
  StartCrowdWar();
  Referee* level = Referee::Current;
  if (!level) return;
  level->WarStarted();
  if (Allys.empty() && level->Decide(LevelOutcome::Result::Lost, LevelOutcome::Cause::NoCrowd)) LoseWar();
  SettleWarWithoutGuards();
}

void Player::OnFinishReached() {
  HoldingMouse = false;
  ToggleShowGun(false);
}

void Player::Celebrate() {
  DanceCrowd();
  SetTrigger("Run");
  Winner = true;
}

void Player::LoseWar() {
  DanceGuards();
  SetTrigger("Defeat");
}

// Starts the castle filling and, after a one-second wait, makes the runner dance.
Sequence Player::ILiftCastle() {
  if (Castle* castle = Castle::Instance) castle->Filling = true;
  co_await WaitSeconds(1);
  SetTrigger(RandomDance());
}

const char* Player::RandomDance() { return world().random.Value() > 0.5f ? "Dance1" : "Dance2"; }

void Player::AddAlly(Ally* ally) {
  // An ally already in the list is not added twice; the formation is laid out again either way.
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

  const int n = static_cast<int>(Allys.size());
  const int cols = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))), 0, 5);
  // Rows of `perRow`: the first to join make the back row and the last (the stronger roles
  // after them) the front one, which may be short, so a join only adds to the front row or
  // steps everyone back a row. In a row each figure keeps the side of his line it stands
  // on, the nearest to him inside: nobody straight behind him, between him and the camera,
  // and nobody crossing behind him to take a slot. When one side is full, the one farthest
  // ahead (a figure still on its way) takes the other: ahead of him he hides it, not it him.
  AllyPos.assign(static_cast<size_t>(n), Vec3{});
  const int perRow = std::max(2, cols + cols % 2);
  const size_t half = static_cast<size_t>(perRow / 2);
  const int rows = (n + perRow - 1) / perRow;
  const Vec3 leader = transform().position();
  auto at = [&](int i) { return Allys[static_cast<size_t>(i)]->transform().position() - leader; };
  std::vector<int> left, right;
  auto overflow = [&](std::vector<int>& from, std::vector<int>& to) {
    while (from.size() > half) {
      auto ahead = std::max_element(from.begin(), from.end(), [&](int a, int b) { return at(a).z < at(b).z; });
      to.push_back(*ahead);
      from.erase(ahead);
    }
  };
  for (int block = 0; block < rows; ++block) {
    left.clear();
    right.clear();
    for (int i = block * perRow; i < std::min(n, (block + 1) * perRow); ++i) {
      const float x = at(i).x;
      (x < 0 || (x == 0 && left.size() <= right.size()) ? left : right).push_back(i);
    }
    overflow(left, right);
    overflow(right, left);
    // Nearest to his line first on each side.
    std::stable_sort(left.begin(), left.end(), [&](int a, int b) { return at(a).x > at(b).x; });
    std::stable_sort(right.begin(), right.end(), [&](int a, int b) { return at(a).x < at(b).x; });
    const float z = kFrontRow - kRowStep * static_cast<float>(rows - 1 - block);
    for (size_t k = 0; k < left.size(); ++k)
      AllyPos[static_cast<size_t>(left[k])] = {-kWingLane * static_cast<float>(k + 1), 0, z};
    for (size_t k = 0; k < right.size(); ++k)
      AllyPos[static_cast<size_t>(right[k])] = {kWingLane * static_cast<float>(k + 1), 0, z};
  }
  CurrentZoom = Lerp(1.0f, 1.4f, static_cast<float>(cols) / 5.0f);
  for (int i = 0; i < n; ++i) Allys[static_cast<size_t>(i)]->PosOffset = AllyPos[static_cast<size_t>(i)];
}

Ally* Player::GetRandomAlly() {
  const int k = Referee::DrawWithDoubledLast(world().random, static_cast<int>(Allys.size()));
  return k < 0 ? nullptr : Allys[static_cast<size_t>(k)].get();
}

void Player::StartCrowdWar() {
  // Over copies: a figure entering the war may re-lay the formation or the guard list.
  const std::vector<Handle<Ally>> crowd = Allys;
  for (const Handle<Ally>& h : crowd)
    if (Ally* a = h.get()) a->StartWar();
  Referee* lm = Referee::Current;
  if (!lm) return;
  const std::vector<Handle<Ally>> guards = lm->CastleGuards();
  for (const Handle<Ally>& h : guards)
    if (Ally* g = h.get()) g->StartWar();
}

void Player::DanceCrowd() {
  const std::vector<Handle<Ally>> crowd = Allys;
  for (const Handle<Ally>& h : crowd)
    if (Ally* a = h.get()) a->Dance();
}

void Player::DanceGuards() {
  Referee* lm = Referee::Current;
  if (!lm) return;
  const std::vector<Handle<Ally>> guards = lm->CastleGuards();
  for (const Handle<Ally>& h : guards)
    if (Ally* g = h.get()) g->Dance();
}

void Player::SettleWarWithoutGuards() {
  Referee* lm = Referee::Current;
  if (!lm || lm->Decided() || Allys.empty()) return;
  for (const Handle<Ally>& g : lm->CastleGuards())
    if (g && !g->gameObject().destroying()) return;
  if (lm->Decide(LevelOutcome::Result::Won)) Celebrate();
}

bool Player::IsClickingUI() {
  World* w = World::CurrentOrNull();
  if (!w) return false;
  Vec3 p = w->input.PointerPosition();
  std::vector<UIRaycastResult> hits = EventSystem::RaycastAll(*w, Vec2{p.x, p.y});
  // Any element hit counts, so a press that lands on the UI does not start or steer the run.
  return !hits.empty();
}

Animator* Player::RunnerAnimator() {
  // Looked up again while the handle is empty, so an animator that appears later is still found.
  if (!animator_) animator_ = gameObject().GetComponentInChildren<Animator>(true);
  return animator_.get();
}

void Player::SetTrigger(const char* trigger) {
  if (Animator* anim = RunnerAnimator()) anim->SetTrigger(trigger);
}

// Adds the state that steers the run. The crowd enters by its size only, so a change of order or
// of members at equal size does not alter this hash.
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
  h.Add(MouseStartPos);
  h.Add(ShootStartPos);
  h.Add(static_cast<uint64_t>(Allys.size()));
}

}  // namespace hue
