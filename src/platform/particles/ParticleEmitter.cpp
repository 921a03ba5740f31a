/*
 * Moves, emits and retires one emitter's particles. Simulate drives each step: it carries the
 * living particles forward through Advance, emits the burst and the steady flow through Spawn,
 * then hands out the hits and finishes an emitter that has played out. Play and Stop only set
 * state that the next step acts on. Hits gather in groups_ by struck object and stay readable
 * until the next Simulate, which resets groupCount_ but keeps the buffers for reuse.
 */
#include "platform/particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleSystemManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace hue {

// OnDestroy nulls manager_, so an emitter that already left the manager is not removed twice.
ParticleEmitter::~ParticleEmitter() {
  if (manager_) manager_->Remove(*this);
}

void ParticleEmitter::Awake() {
  manager_ = &ParticleSystemManager::Of(world());
  manager_->Add(*this);
  // The live particles reach the cap within a second of play: room for them now.
  particles_.reserve(static_cast<size_t>(std::clamp(maxParticles, 0, 4096)));
  // And for the hits of a step on the few objects a spray reaches at once.
  if (collides && groups_.empty()) {
    // Resized rather than reserved, so the slots exist with their buffers; groupCount_ stays 0 and
    // says how many are in use.
    groups_.resize(4);
    for (HitGroup& g : groups_) g.events.reserve(64);
  }
}

void ParticleEmitter::OnEnable() {
  if (!playOnAwake) return;
  // Play returns at once while playing_ is set, so the flag is dropped first; enabling again thus
  // starts a fresh cycle with no old particles.
  Clear();
  playing_ = false;
  Play();
}

void ParticleEmitter::OnDestroy() {
  if (manager_) manager_->Remove(*this);
  manager_ = nullptr;
}

void ParticleEmitter::Play() {
  if (playing_) return;
  playing_ = true;
  emitting_ = true;
  hasPlayed_ = true;
  cycleTime_ = 0;
  emitAccumulator_ = 0;
  // The burst goes out at the next step, so settings made right after spawning apply.
  burstPending_ = true;
}

// hasPlayed_ stays set, so FinishIfDone can still destroy the object once the last particle has
// died.
void ParticleEmitter::Stop() {
  playing_ = false;
  emitting_ = false;
  burstPending_ = false;
}

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::Emit(int count) {
  for (int i = 0; i < count && particleCount() < maxParticles; ++i) Spawn(0);
}

Vec3 ParticleEmitter::VelocityOf(const Particle& p) const {
  // Evaluated on each call from the particle's fixed picks, so a changed setting also bends
  // particles already in flight.
  return p.velocity + velocityOverLifetime.Evaluate(p.velocityPick);
}

// `advance` is the time left in the step after the birth. The order of the random draws is part of
// a seeded run's result: moving one, or turning a constant into a range, shifts those after it.
void ParticleEmitter::Spawn(float advance) {
  Random& rnd = world().effects;
  const Transform& t = transform();
  Particle p;
  p.position = t.position();
  Vec3 dir = t.forward();
  if (shapeRadius > 0) {
    Vec3 offset = rnd.InsideUnitSphere() * shapeRadius;
    p.position += offset;
    // An offset this close to the centre has no dependable direction, so the particle keeps the
    // emitter's forward.
    if (offset.SqrLength() > 1e-12f) dir = offset.Normalized();
  }
  p.velocity = dir * startSpeed.Pick(rnd);
  p.lifetime = startLifetime.Pick(rnd);
  if (!(p.lifetime > 0)) return;  // also catches a non-number
  p.size = startSize.Pick(rnd);
  p.color = startColor.Pick(rnd);
  // A constant axis draws no number, as Evaluate ignores the factor there. The braces evaluate
  // left to right, which fixes the draws as x, y, z.
  p.velocityPick = {velocityOverLifetime.x.IsConstant() ? 0.0f : rnd.Value(),
                    velocityOverLifetime.y.IsConstant() ? 0.0f : rnd.Value(),
                    velocityOverLifetime.z.IsConstant() ? 0.0f : rnd.Value()};
  // A particle born part-way through the step moves for the rest of it.
  if (advance > 0 && !Advance(p, advance, world().gravity * gravityModifier)) return;
  particles_.push_back(p);
}

bool ParticleEmitter::Advance(Particle& p, float h, Vec3 g) {
  // Non-finite or used-up lifetimes die here, so bad settings cannot pile particles up.
  if (!(p.age < p.lifetime)) return false;
  // A particle with 0.01 s left in a 0.02 s step moves for 0.01 s only, yet ages by the full step
  // below and so expires.
  float live = std::min(h, p.lifetime - p.age);
  Vec3 v = VelocityOf(p);
  // Exact for constant gravity, so particles follow a solved arc.
  Vec3 next = p.position + v * live + g * (0.5f * live * live);
  if (collides) {
    // The curved path is tested as one straight segment; the length check also keeps the division
    // below from dividing by zero.
    Vec3 seg = next - p.position;
    float len = seg.Length();
    RaycastHit hit;
    if (len > 0 && std::isfinite(len) &&
        world().System<Physics>().Raycast(p.position, seg / len, len, collisionMask.value, hit,
                                          QueryTriggers::Ignore) &&
        hit.collider) {
      // The share of the distance stands for the share of the time: a hit halfway through a 0.02 s
      // move adds 0.01 s of gravity to the velocity.
      float frac = Clamp01(hit.distance / len);
      ParticleCollisionEvent e;
      e.intersection = hit.point;
      e.normal = hit.normal;
      e.velocity = v + g * (live * frac);
      e.collider = hit.collider;
      RecordHit(e, hit.collider->gameObject());
      return false;
    }
  }
  p.position = next;
  p.velocity += g * live;
  p.age += h;
  return p.age < p.lifetime;
}

void ParticleEmitter::RecordHit(const ParticleCollisionEvent& e, SceneObject& other) {
  for (int i = 0; i < groupCount_; ++i)
    if (groups_[static_cast<size_t>(i)].object.get() == &other) {
      groups_[static_cast<size_t>(i)].events.push_back(e);
      return;
    }
  // Slots past groupCount_ are left from earlier steps and are reused first; the list grows only
  // when all are taken.
  if (groupCount_ == static_cast<int>(groups_.size())) {
    groups_.emplace_back();
    groups_.back().events.reserve(64);  // a step's hits on one object, most of the time
  }
  HitGroup& g = groups_[static_cast<size_t>(groupCount_++)];
  g.object = &other;
  // Drops an earlier step's events but keeps their storage.
  g.events.clear();
  g.events.push_back(e);
}

int ParticleEmitter::GetCollisionEvents(SceneObject& other, std::vector<ParticleCollisionEvent>& out) const {
  out.clear();
  for (int i = 0; i < groupCount_; ++i) {
    const HitGroup& g = groups_[static_cast<size_t>(i)];
    if (g.object.get() == &other) {
      out.insert(out.end(), g.events.begin(), g.events.end());
      break;
    }
  }
  return static_cast<int>(out.size());
}

void ParticleEmitter::Simulate(float dt) {
  // Reset before the dt check, so a step of zero length also forgets the previous hits.
  groupCount_ = 0;
  if (!(dt > 0)) return;
  Vec3 g = world().gravity * gravityModifier;

  // Packs the survivors to the front in their old order; `kept` never passes i, so no unread
  // particle is overwritten.
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i)
    if (Advance(particles_[i], dt, g)) particles_[kept++] = particles_[i];
  particles_.resize(kept);

  if (emitting_) {
    if (burstPending_) {
      burstPending_ = false;
      // Burst particles get no advance: they stay at their birth place until the next step and
      // take room under the cap before the steady flow.
      if (burst > 0) Emit(burst);
    }
    // Emission over the part of this step that lies inside the cycle.
    float window = looping ? dt : std::max(0.0f, std::min(dt, duration - cycleTime_));
    float rate = std::isfinite(rateOverTime) ? rateOverTime : 0.0f;
    if (rate > 0 && window > 0) {
      // At 10 per second, a 0.25 s step from an empty accumulator gives 2.5: two particles, born
      // at 0.1 and 0.2 s, move on for 0.15 and 0.05 s. The 0.5 left over makes the next one due
      // 0.05 s into the following step.
      float total = emitAccumulator_ + rate * window;
      // Bounded by the cap, so a huge step or rate cannot loop for long.
      int n = static_cast<int>(std::min(std::floor(total), static_cast<float>(std::max(maxParticles, 0)) + 1.0f));
      for (int k = 1; k <= n; ++k) {
        if (particleCount() >= maxParticles) break;
        float bornAt = (static_cast<float>(k) - emitAccumulator_) / rate;
        Spawn(std::max(0.0f, dt - bornAt));
      }
      // Only the fraction carries over, so particles the cap held back are not owed later.
      emitAccumulator_ = total - std::floor(total);
    }
    cycleTime_ += dt;
    if (duration > 0 && cycleTime_ >= duration) {
      if (looping) {
        // Keeps the overshoot: with a duration of 5, a time of 5.01 wraps to 0.01. The new cycle's
        // burst waits for the next step.
        cycleTime_ = std::fmod(cycleTime_, duration);
        burstPending_ = true;
      } else {
        emitting_ = false;
      }
    } else if (!(duration > 0) && !looping) {
      // With a duration of zero the window above is empty, so such an emitter gives its burst and
      // nothing more.
      emitting_ = false;
    }
  }

  // Callbacks run after the particle loops, so they may call Emit or Clear without disturbing an
  // iteration.
  DeliverCollisions();
  FinishIfDone();
}

void ParticleEmitter::DeliverCollisions() {
  if (groupCount_ == 0) return;
  for (int i = 0; i < groupCount_; ++i) {
    SceneObject* other = groups_[static_cast<size_t>(i)].object.get();
    if (!other) continue;
    // A copy: a callback may add components to this object.
    callbackScratch_.clear();
    for (auto& c : gameObject().components()) callbackScratch_.push_back(c.get());
    // The state is read just before each call, so a component switched off by an earlier callback
    // is passed over.
    for (Component* c : callbackScratch_)
      if (c->Alive() && c->isActiveAndEnabled()) c->OnParticleCollision(*other);
  }
  callbackScratch_.clear();
}

void ParticleEmitter::FinishIfDone() {
  // hasPlayed_ spares an emitter that is still waiting for its first Play.
  if (emitting_ || !particles_.empty() || !hasPlayed_) return;
  playing_ = false;
  if (destroyWhenDone && !gameObject().destroying()) world().Destroy(gameObject());
}

void ParticleEmitter::HashState(Hasher& h) const {
  h.Add(playing_);
  h.Add(emitting_);
  h.Add(cycleTime_);
  h.Add(emitAccumulator_);
  // The particles follow in stored order, which the packing in Simulate preserves.
  h.Add(particleCount());
  for (const Particle& p : particles_) {
    h.Add(p.position);
    h.Add(p.age);
  }
}

void ParticleEmitter::Reflect(TypeBuilder<ParticleEmitter>& t) {
  t.Field("playOnAwake", &ParticleEmitter::playOnAwake)
      .Field("looping", &ParticleEmitter::looping)
      .Field("duration", &ParticleEmitter::duration)
      .Field("startColor", &ParticleEmitter::startColor)
      .Field("startSize", &ParticleEmitter::startSize, 0, kMaxStart)
      .Field("startLifetime", &ParticleEmitter::startLifetime, 0, kMaxStart)
      .Field("startSpeed", &ParticleEmitter::startSpeed, -kMaxStart, kMaxStart)
      .Field("rateOverTime", &ParticleEmitter::rateOverTime)
      .Field("burst", &ParticleEmitter::burst, 0, kMaxParticlesLimit)
      .Field("velocityOverLifetime", &ParticleEmitter::velocityOverLifetime)
      .Field("gravityModifier", &ParticleEmitter::gravityModifier)
      .Field("maxParticles", &ParticleEmitter::maxParticles, 0, kMaxParticlesLimit)
      .Field("shapeRadius", &ParticleEmitter::shapeRadius)
      .Field("collides", &ParticleEmitter::collides)
      .Field("collisionMask", &ParticleEmitter::collisionMask)
      .Field("destroyWhenDone", &ParticleEmitter::destroyWhenDone)
      .Method("Play", &ParticleEmitter::Play)
      .Method("Stop", &ParticleEmitter::Stop);
}

}  // namespace hue
