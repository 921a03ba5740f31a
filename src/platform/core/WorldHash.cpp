/*
 * Folds the world into one number by feeding a Hasher object by object in the order AllObjects
 * gives, so the order of creation counts as well as the state.
 */
#include "platform/core/WorldHash.h"

#include "platform/base/Hasher.h"
#include "platform/core/World.h"

namespace hue {

uint64_t HashWorld(const World& world) {
  Hasher h;
  for (SceneObject* o : world.AllObjects()) {
    h.Add(o->name);
    h.Add(o->tag);
    h.Add(o->layer);
    h.Add(o->activeSelf());
    h.Add(o->activeInHierarchy());
    const Transform& t = o->transform();
    h.Add(t.localPosition());
    h.Add(t.localRotation());
    h.Add(t.localScale());
    h.Add(static_cast<int64_t>(t.childCount()));
    for (auto& c : o->components()) {
      h.Add(c->enabled());
      c->HashState(h);
    }
  }
  // Tells apart worlds whose objects match but whose frame differs.
  h.Add(static_cast<int64_t>(world.time.frameCount));
  return h.value();
}

}  // namespace hue
