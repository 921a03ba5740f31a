#pragma once
// How the game's single instances (LevelManager::Instance, Castle::Instance,
// PaintManager::instance, SoundPlayer::Main, Player::Main) register, one way for all:
// the first one created wins and is reachable through its static, and through the
// statics of the interfaces lower rooms know it by (the level controller as the
// referee, the runner as the crowd's leader); a later one destroys its own object.
#include "platform/core/Statics.h"
#include "platform/core/World.h"

namespace hue {

// Registers `self` in `slot` (and in `faces`) unless another one holds it already; then
// `self` is the duplicate: its object is destroyed and the answer is false, so the
// caller's creation stops there.
template <class T, class... Faces>
bool ClaimSingle(T& self, StaticHandle<T>& slot, StaticHandle<Faces>&... faces) {
  T* first = slot.get();
  if (first && first != &self) {
    self.world().Destroy(self.gameObject());
    return false;
  }
  slot = &self;
  ((faces = &self), ...);
  return true;
}

// Forgets `self` wherever it is still registered.
template <class T, class... Faces>
void ReleaseSingle(T& self, StaticHandle<T>& slot, StaticHandle<Faces>&... faces) {
  if (slot.get() == &self) slot = nullptr;
  ((faces.get() == &self ? void(faces = nullptr) : void()), ...);
}

}  // namespace hue
