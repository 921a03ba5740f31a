#pragma once
// Runs every particle emitter of a world in the particle phase, in creation order so
// that a seeded run draws its random numbers the same way every time.
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/World.h"

namespace hue {

class World;
class ParticleEmitter;

class ParticleSystemManager final : public WorldSystem {
 public:
  static constexpr Phase kPhase = Phase::Particles;
  explicit ParticleSystemManager(World& world) : world_(world) {}

  // The world's manager.
  static ParticleSystemManager& Of(World& world) { return world.System<ParticleSystemManager>(); }

  void Add(ParticleEmitter& e);
  void Remove(ParticleEmitter& e);
  void Step(float dt) override;
  const std::vector<ParticleEmitter*>& emitters() const { return emitters_; }

 private:
  World& world_;
  std::vector<ParticleEmitter*> emitters_;  // by creation serial
  std::vector<Handle<ParticleEmitter>> scratch_;
};

}  // namespace hue
