/*
 * Keeps the lists of a world's animators and rigs, and on each step advances the animators, then
 * applies the rigs. Components add themselves on waking and remove themselves when destroyed.
 * Adding skips a pointer already listed, so nothing is stepped twice in a frame, and removing
 * keeps the order of the rest.
 */
#include "platform/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "platform/anim/AimRig.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"

namespace hue {

namespace {
template <class T>
void AddOnce(std::vector<T*>& list, T& x) {
  if (std::find(list.begin(), list.end(), &x) == list.end()) list.push_back(&x);
}
template <class T>
void RemoveFrom(std::vector<T*>& list, T& x) {
  list.erase(std::remove(list.begin(), list.end(), &x), list.end());
}
}  // namespace

void AnimationSystem::Add(Animator& a) { AddOnce(animators_, a); }
void AnimationSystem::Remove(Animator& a) { RemoveFrom(animators_, a); }
void AnimationSystem::Add(AimRig& r) { AddOnce(rigs_, r); }
void AnimationSystem::Remove(AimRig& r) { RemoveFrom(rigs_, r); }

void AnimationSystem::Step(float dt) {
  // Walk copies: a raise or a rig may touch objects whose callbacks change the lists.
  scratchAnimators_.assign(animators_.begin(), animators_.end());
  for (auto& h : scratchAnimators_) {
    Animator* a = h.get();
    // An earlier callback in this loop may have disabled or destroyed a component that is still in
    // the copy, so each is checked just before use.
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
  // emplace reports false for a pair already noted. Two animators sharing a controller and an
  // unknown trigger log one line, naming the first object.
  if (!noted_.emplace(&c, trigger).second) return;
  world_.log.Warning("animator on \"" + objectName + "\": controller \"" + c.name + "\" has no trigger \"" + trigger +
                     "\"; ignored");
}

}  // namespace hue
