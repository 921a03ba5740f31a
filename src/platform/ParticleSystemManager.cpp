#include "platform/ParticleSystemManager.h"

#include <algorithm>
#include <utility>

#include "platform/ParticleEmitter.h"
#include "platform/World.h"

namespace hue {

namespace {
// The world's step function owns its manager, so the manager goes with the world; this
// list only finds it again (an expired entry belongs to a world that is gone).
std::vector<std::pair<World*, std::weak_ptr<ParticleSystemManager>>>& Managers() {
  static std::vector<std::pair<World*, std::weak_ptr<ParticleSystemManager>>> m;
  return m;
}
}  // namespace

ParticleSystemManager& ParticleSystemManager::Of(World& world) {
  auto& all = Managers();
  all.erase(std::remove_if(all.begin(), all.end(), [](auto& e) { return e.second.expired(); }), all.end());
  for (auto& e : all)
    if (e.first == &world) return *e.second.lock();
  auto m = std::make_shared<ParticleSystemManager>(world);
  all.emplace_back(&world, m);
  world.AddParticleStep([m](float dt) { m->Step(dt); });
  return *m;
}

void ParticleSystemManager::Add(ParticleEmitter& e) {
  auto at = std::upper_bound(emitters_.begin(), emitters_.end(), e.serial(),
                             [](uint64_t s, const ParticleEmitter* x) { return s < x->serial(); });
  if (at != emitters_.begin() && *(at - 1) == &e) return;
  emitters_.insert(at, &e);
}

void ParticleSystemManager::Remove(ParticleEmitter& e) {
  emitters_.erase(std::remove(emitters_.begin(), emitters_.end(), &e), emitters_.end());
}

void ParticleSystemManager::Step(float dt) {
  // Callbacks may create emitters (they start next frame) or undo a template at once.
  scratch_.assign(emitters_.begin(), emitters_.end());
  for (auto& h : scratch_) {
    ParticleEmitter* e = h.get();
    if (e && e->isActiveAndEnabled()) e->Simulate(dt);
  }
  scratch_.clear();
}

}  // namespace hue
