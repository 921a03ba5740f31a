#pragma once
// A CPU particle emitter simulated in world space. Particles start at the emitter's
// position, move with their start speed plus the velocity over lifetime (per world
// axis) and fall with gravity × gravityModifier. With collisions on, a particle that
// meets a solid collider on collisionMask dies there and leaves a collision event;
// the components on the emitter's object then get one OnParticleCollision per object
// hit in that frame and fetch its events with GetCollisionEvents.
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Reflection.h"
#include "platform/particles/MinMax.h"

namespace hue {

class Collider;
class ParticleSystemManager;

struct Particle {
  Vec3 position;
  Vec3 velocity;      // start speed plus the gravity gathered so far
  Vec3 velocityPick;  // per-axis factors in [0, 1] into the velocity over lifetime
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color;
};

struct ParticleCollisionEvent {
  Vec3 intersection;
  Vec3 normal;
  Vec3 velocity;  // of the particle as it hit
  Collider* collider = nullptr;
};

class ParticleEmitter : public Component {
 public:
  ~ParticleEmitter() override;

  bool playOnAwake = true;
  bool looping = true;
  float duration = 5.0f;  // one cycle; a non-looping emitter stops emitting after it
  MinMaxColor startColor{Color::White()};
  MinMax startSize{1.0f};
  MinMax startLifetime{5.0f};
  MinMax startSpeed{0.0f};       // along the emitter's forward, or outward with a sphere shape
  float rateOverTime = 10.0f;    // particles per second, fractions carried over
  int burst = 0;                 // emitted at the start of each cycle
  MinMax3 velocityOverLifetime;  // world space; read every step, picks fixed per particle
  float gravityModifier = 0;
  int maxParticles = 1000;
  // The most particles content may ask one emitter for.
  static constexpr int kMaxParticlesLimit = 100000;
  // A particle's start size, lifetime (seconds) and speed keep within this: past it a
  // particle outlives the level or fills the screen.
  static constexpr float kMaxStart = 1000;
  float shapeRadius = 0;  // 0: a point; else particles start inside a sphere this big
  bool collides = false;
  LayerMask collisionMask;
  bool destroyWhenDone = false;  // one-shot effects remove their object once played out

  // Restarts the cycle (and its burst) unless already playing.
  void Play();
  // Ends emission; particles in flight live on.
  void Stop();
  // Removes every particle.
  void Clear();
  // Emits `count` particles now (within the cap).
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  // Playing or still showing particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }

  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // The velocity a particle moves with now (its own plus the velocity over lifetime).
  Vec3 VelocityOf(const Particle& p) const;

  // This frame's collision events with `other` into `out` (cleared first); returns their number.
  int GetCollisionEvents(SceneObject& other, std::vector<ParticleCollisionEvent>& out) const;
  // Objects hit in the last step, in the order first hit.
  int collisionObjectCount() const { return groupCount_; }

  // One particle step: move, collide, emit, then the collision callbacks.
  void Simulate(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<ParticleEmitter>& t);

 private:
  struct HitGroup {
    Handle<SceneObject> object;
    std::vector<ParticleCollisionEvent> events;
  };

  void Spawn(float advance);
  // Moves a particle by h seconds; false when it dies (expired or hit something).
  bool Advance(Particle& p, float h, Vec3 gravity);
  void RecordHit(const ParticleCollisionEvent& e, SceneObject& other);
  void DeliverCollisions();
  void FinishIfDone();

  ParticleSystemManager* manager_ = nullptr;
  std::vector<Particle> particles_;
  std::vector<HitGroup> groups_;  // the first groupCount_ hold this step's hits
  int groupCount_ = 0;
  std::vector<Component*> callbackScratch_;
  bool playing_ = false;
  bool emitting_ = false;
  bool burstPending_ = false;
  bool hasPlayed_ = false;
  float cycleTime_ = 0;
  float emitAccumulator_ = 0;
};

}  // namespace hue
