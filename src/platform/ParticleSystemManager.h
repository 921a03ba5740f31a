#pragma once
// Runs every particle emitter of a world in the particle phase, in creation order so
// that a seeded run draws its random numbers the same way every time.
#include <memory>
#include <vector>

#include "platform/Handle.h"

namespace hue {

class World;
class ParticleEmitter;

class ParticleSystemManager {
 public:
  explicit ParticleSystemManager(World& world) : world_(world) {}

  // The world's manager; the first call registers it as the world's particle step.
  static ParticleSystemManager& Of(World& world);

  void Add(ParticleEmitter& e);
  void Remove(ParticleEmitter& e);
  void Step(float dt);
  const std::vector<ParticleEmitter*>& emitters() const { return emitters_; }

 private:
  World& world_;
  std::vector<ParticleEmitter*> emitters_;  // by creation serial
  std::vector<Handle<ParticleEmitter>> scratch_;
};

}  // namespace hue
