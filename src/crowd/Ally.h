#pragma once
#include <memory>
#include <string>
#include <vector>

#include "crowd/AllyType.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/render/PropertyBlock.h"

namespace hue {

class Animator;
class CrowdLeader;
class Image;
class Paintable;
class Renderer;
class Template;

// Every figure of a level other than the painter: the grey figures along the road, the
// crowd members, the hostile figures and guards, the caged rainbow figure. The role is
// Type; the rest of the state is the combination of its flags.
class Ally : public Component {
 public:
  AllyType Type = AllyType::Normal;
  float AttackDamage = 0;                   // fight stamina: drains while striking, defeated at or below 0
  std::shared_ptr<const Template> DeathFX;  // burst spawned on defeat and conversion
  float FillValue = 0;
  float MaxFillValue = 10;
  bool Colored = false;    // joined the crowd
  bool Attacking = false;  // fighting, or about to look for an opponent
  bool GuardingCastle = false;
  Color SkinColor = Color::White();
  Handle<Image> FillBar;  // its parent is the bar holder that is shown and hidden
  Handle<Renderer> Skin;  // its material reads "_FillPos", "_BottomColor", "_FluidEmission"
  Handle<Animator> Anim;

  std::vector<Handle<Ally>> AttackTarget;  // the opponents; the first is approached and struck
  Vec3 PosOffset;                          // formation slot, from the player's position
  Handle<CrowdLeader> player;              // the runner followed once joined

  // Stance constants of the frame update.
  static constexpr float kSlotTolerance = 0.5f;
  // Inside his lane this close behind him (or anywhere ahead) a figure stands between the
  // runner and the camera: one on its way to a wing slot steps out sideways first.
  static constexpr float kLeaderLane = 0.75f;
  static constexpr float kLeaderShadowDepth = 2.5f;
  static constexpr float kTurnRate = 9;
  static constexpr float kStrikeDistance = 3;
  static constexpr float kEngageRadius = 8;

  float RolePower() const { return Type == AllyType::Normal ? 0.1f : 0.2f; }

  void ChangeColor(Color c);
  void SetFillValue(float t);
  void FollowPlayer();

  void AddTarget(Ally* t);
  void RemoveTarget(Ally* a);
  void StartWar();
  void OnAttackFinished();
  // Stops fighting and dances ("Dance1" or "Dance2").
  void Dance();

  // Drops fallen figures from every active figure's opponent list (a run starts).
  static void PruneAttackTargets(World& world);

  // Where the emoji bubble floats: the head, or the figure when it has none.
  SceneObject* EmojiHead();

  bool filling() const { return Filling; }
  bool nearAttack() const { return NearAttack; }

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Ally>& t);

 private:
  friend struct AllyProbe;

  void BecomeActive();
  // The frame's four steps, in the order Update runs them.
  void Fill(float dt, CrowdLeader* main);              // a grey figure in the spray fills and joins when full
  void KeepSlot(float sdt);                            // a member runs to its formation slot behind the runner
  void Fight(float dt, float sdt, CrowdLeader* main);  // approaches the first opponent and strikes
  void LookForOpponent(CrowdLeader* main);             // a fighter without one finds the next

  void Engage(Ally* t);
  void ConvertGuard();
  bool HasRainbowTarget() const;
  void OutcomeCheck();
  void GroundSplash(Color c);
  // A fallen figure's mark: a splat of paint in colour c where it stood.
  void GroundSplat(Color c);
  Paintable* GroundBelow(Vec3& hitPoint);
  void Turn(Vec3 lookAlong);
  void SetTrigger(const char* trigger);
  void SetBarShown(bool shown);
  void SpawnDeathFX(bool recolour);
  void PruneTargets();
  // A strike lights the striker up for a moment; its own glow comes back after.
  void Flash();
  void EaseFlash(float dt);

  // Writes b to the skin and to the figure's other parts, so the whole figure shows it.
  void WriteSkin();

  PropertyBlock b;
  std::vector<Handle<Renderer>> parts_;  // the limbs and head beside the skin
  Handle<Collider> engageSphere_;        // enemies' and rainbow figures' reach
  bool Filling = false;
  bool NearAttack = false;
  bool activated_ = false;
  float flash_ = 0;  // seconds of the strike's light left
  Color glow_{};     // the glow the flash covers
};

}  // namespace hue
