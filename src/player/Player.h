#pragma once
#include <memory>
#include <vector>

#include "crowd/CrowdLeader.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"
#include "platform/core/Statics.h"
#include "player/Shooter.h"

namespace hue {

class Template;
struct Rect;

class Ally;
class Animator;
class AudioSource;
class Camera;
class CameraView;
class Collider;
class LineRenderer;
class Material;
class ParticleEmitter;
class Renderer;

// The painter: the runner the user controls, who carries the spray gun and leads the
// crowd. There is one, reached as Player::Main (and as the crowd's leader).
class Player : public CrowdLeader {
 public:
  Player();
  ~Player() override;

  // From the scene template.
  Handle<AudioSource> SpraySound;  // looping; its volume eases toward the gun's state
  Handle<Camera> Cam;              // turns the pointer into viewport coordinates
  Handle<CameraView> OnGameCameraView;
  Color SprayColor = Color::Clear();
  float SprayPower = 3;
  // The gun's material; on first use the gun's renderers get a copy of it that this
  // runner owns, so recolouring the gun never recolours the shared asset.
  std::shared_ptr<Material> GunMaterial;
  Handle<SceneObject> ShootTargetBall;       // marker on the ground at the aim point
  std::shared_ptr<const Template> SplashFX;  // the water thrown up where he falls in; may be absent
  Handle<SceneObject> ShootPoint;            // the nozzle: arcs start here
  Handle<SceneObject> ShootColliders;        // parent of the "SprayCol" hit volumes
  Handle<SceneObject> Gun;
  Handle<LineRenderer> ShootLine;
  Handle<ParticleEmitter> SprayParticle;
  Handle<ParticleEmitter> SprayCollisionParticle;
  float MoveSpeed = 0;  // world units per second

  bool Attacking = false;                     // the finish is reached: the war is on
  hue::ShootData ShootData{Vec3::Zero(), 0};  // the aim arc under world gravity

  static inline StaticHandle<Player> Main;

  std::vector<Handle<Ally>> Allys;  // the crowd, in formation order
  std::vector<Vec3> AllyPos;        // formation slots, parallel to Allys

  // One-time set-up, called once by the level controller when it is created.
  void Init();
  // Back to the idle runner at the origin, before every level.
  void Restart();
  // Applies SprayColor to the spray and the gun.
  void SetSprayColor();
  // The pointer is over a UI element that takes pointer hits.
  static bool IsClickingUI();

  // The spray has reached the finish line: the gun, its spray and the aim go away.
  void OnFinishReached();
  // The guards are gone: the crowd dances and the runner heads for the castle entrance.
  void Celebrate() override;

  // The crowd's formation: two wings beside and behind the runner, up to three abreast
  // on each side, with his own lane behind him left open so the camera always sees him.
  void AddAlly(Ally* ally);
  void RemoveAlly(Ally* ally) override;
  void UpdateFormations() override;
  // A member, the last one twice as likely; none with no crowd.
  Ally* GetRandomAlly() override;
  // The crowd's part of reaching the finish: members, then guards, enter the war.
  void StartCrowdWar();
  // After the finish steps: a crowd with no guard left to fight has won.
  void SettleWarWithoutGuards();
  // Every member (or guard) stops fighting and dances.
  void DanceCrowd();
  void DanceGuards();
  // The crowd is gone: the guards dance and the runner takes the defeat.
  void LoseWar() override;

  // What the crowd and the painters read of the runner.
  Color BrushColor() const override { return SprayColor; }
  float BrushPower() const override { return SprayPower; }
  bool AtWar() const override { return Attacking; }
  float LeaderSpeed() const override { return MoveSpeed; }
  bool HasCrowd() const override { return !Allys.empty(); }

  // The aim offset kept in reach: sideways within the road, ahead between minAhead and 18.
  static Vec3 ClampShootTarget(Vec3 target, float minAhead);
  static constexpr float kAimSideLimit = 5.5f;
  static constexpr float kAimFarLimit = 18;
  static constexpr float kAimNearAtSetUp = 3;
  static constexpr int kShootLinePoints = 31;
  static constexpr float kAimNearInRun = 6;
  static constexpr float kWingLane = 0.9f;   // between neighbours in a row, and from his line
  static constexpr float kFrontRow = -2.0f;  // the first row, a step behind him
  static constexpr float kRowStep = 1.2f;
  static constexpr float kBodyHeight = 1.95f;    // his feet to the top of his cap
  static constexpr float kBodyHalfWidth = 0.5f;  // to his gun arm's hand
  static constexpr float kBodyHalfDepth = 0.25f;
  static constexpr float kGroundRayLift = 0.25f;  // the ray starts this far above the feet
  static constexpr float kGroundRayLength = 3;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  // Colour gates recolour the spray on entry.
  void OnTriggerEnter(Collider& other) override;
  // The finish line starts the war (once per level).
  void OnTriggerStay(Collider& other) override;
  void HashState(Hasher& h) const override;

  // Run-time state, read-only outside.
  bool holdingMouse() const { return HoldingMouse; }
  bool isPlaying() const { return IsPlaying; }
  // The screen box his body covers as `cam` sees it, feet to cap and gun arm to arm; false
  // when he is not in front of the camera. What floats over the world keeps out of it.
  bool ScreenBox(const Camera& cam, Rect& box) const;
  bool winner() const { return Winner; }
  bool castleLifting() const { return CastleLifting; }
  float roadWidth() const { return RoadWidth; }
  Vec3 shootTarget() const { return ShootTarget; }
  float currentZoom() const { return CurrentZoom; }
  float defaultMoveSpeed() const { return DefaultMoveSpeed; }
  float targetSprayVolume() const { return TargetSprayVolume; }

  static void Reflect(TypeBuilder<Player>& t);

 private:
  friend struct PlayerProbe;  // tests drive the private steps through it

  // Shows or hides the gun with its spray, marker, nozzle and hit volumes.
  void ToggleShowGun(bool Show);
  // The frame's steps, in the order Update runs them.
  bool PressAccepted();
  void OnPress();
  // Particle size and emission rate for this press's power.
  void SetUpSprayEmitters();
  // Follows the drag: aim point, gun, both arcs, the spray's velocities, the aim line.
  void Aim();
  void EaseSprayVolume();
  void Move();
  void MoveInWar(float dt, float sdt);
  // Ground under the feet on "Grounds", as the runner's own ray sees it.
  bool OnGround();
  void Drown();
  void PlaceMarker();
  Sequence ILiftCastle();
  const char* RandomDance();
  // Draws the aim arc from ShootData and strings the hit volumes along it.
  void DrawShootLine();
  void SetTrigger(const char* trigger);
  Animator* RunnerAnimator();
  // Gives the gun's renderers this runner's own copy of GunMaterial.
  void TakeGunMaterial();

  bool HoldingMouse = false;
  bool IsPlaying = false;
  bool Winner = false;
  bool CastleLifting = false;
  float RoadWidth = 6.5f;
  Vec3 MouseStartPos;
  Vec3 ShootStartPos;
  Vec3 ShootTarget;  // aim offset from the runner: x sideways, z ahead, y 0
  Handle<SceneObject> CastleEntrance;
  Handle<SceneObject> WarStandPos;
  Handle<SceneObject> CastlePos;
  float CurrentZoom = 1;
  float DefaultMoveSpeed = 3;
  float TargetSprayVolume = 0;

  std::shared_ptr<Material> ownGunMaterial_;  // the copy GunMaterial points at once taken
  std::vector<Handle<Renderer>> gunRenderers_;
  Handle<Animator> animator_;
};

}  // namespace hue
