#include "platform/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "platform/AimRig.h"
#include "platform/Animator.h"
#include "platform/World.h"

namespace hue {

namespace {
// The world's step function owns its system, so the system goes with the world; this
// list only finds it again (an expired entry belongs to a world that is gone).
std::vector<std::pair<World*, std::weak_ptr<AnimationSystem>>>& Systems() {
  static std::vector<std::pair<World*, std::weak_ptr<AnimationSystem>>> s;
  return s;
}

template <class T>
void AddOnce(std::vector<T*>& list, T& x) {
  if (std::find(list.begin(), list.end(), &x) == list.end()) list.push_back(&x);
}
template <class T>
void RemoveFrom(std::vector<T*>& list, T& x) {
  list.erase(std::remove(list.begin(), list.end(), &x), list.end());
}
}  // namespace

AnimationSystem& AnimationSystem::Of(World& world) {
  auto& all = Systems();
  all.erase(std::remove_if(all.begin(), all.end(), [](auto& e) { return e.second.expired(); }), all.end());
  for (auto& e : all)
    if (e.first == &world) return *e.second.lock();
  auto s = std::make_shared<AnimationSystem>(world);
  all.emplace_back(&world, s);
  world.AddParticleStep([s](float dt) { s->Step(dt); });
  return *s;
}

void AnimationSystem::Add(Animator& a) { AddOnce(animators_, a); }
void AnimationSystem::Remove(Animator& a) { RemoveFrom(animators_, a); }
void AnimationSystem::Add(AimRig& r) { AddOnce(rigs_, r); }
void AnimationSystem::Remove(AimRig& r) { RemoveFrom(rigs_, r); }

void AnimationSystem::Step(float dt) {
  // Walk copies: a raise or a rig may touch objects whose callbacks change the lists.
  scratchAnimators_.assign(animators_.begin(), animators_.end());
  for (auto& h : scratchAnimators_) {
    Animator* a = h.get();
    if (a && a->isActiveAndEnabled() && !a->gameObject().destroying()) a->Advance(dt);
  }
  scratchAnimators_.clear();
  // Rigs after animators, so an aim rides on this frame's raise.
  scratchRigs_.assign(rigs_.begin(), rigs_.end());
  for (auto& h : scratchRigs_) {
    AimRig* r = h.get();
    if (r && r->isActiveAndEnabled() && !r->gameObject().destroying()) r->Apply();
  }
  scratchRigs_.clear();
}

void AnimationSystem::NoteUnknownTrigger(const AnimatorController& c, const std::string& trigger,
                                         const std::string& objectName) {
  if (!noted_.emplace(&c, trigger).second) return;
  world_.log.Warning("animator on \"" + objectName + "\": controller \"" + c.name + "\" has no trigger \"" + trigger +
                     "\"; ignored");
}

}  // namespace hue
