/*
 * Keeps the emitters sorted by creation serial and steps the active ones from a snapshot of
 * handles, so the list may change while callbacks run.
 */
#include "platform/particles/ParticleSystemManager.h"

#include <algorithm>
#include <utility>

#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"

namespace hue {

void ParticleSystemManager::Add(ParticleEmitter& e) {
  auto at = std::upper_bound(emitters_.begin(), emitters_.end(), e.serial(),
                             [](uint64_t s, const ParticleEmitter* x) { return s < x->serial(); });
  // upper_bound lands just past an equal serial, so a repeated Add finds the emitter right before
  // `at` and changes nothing.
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
    // Checked at each turn, since callbacks of an emitter stepped earlier may have changed this
    // one's state.
    if (e && e->isActiveAndEnabled()) e->Simulate(dt);
  }
  scratch_.clear();
}

}  // namespace hue
