/*
 * Owns the objects of a running scene and drives them through fixed phases each frame. New
 * components are queued for Start and, if their object is active, awoken and enabled at once
 * unless awakening is deferred. Destroy only flags and queues; callbacks and freeing happen in the
 * end-of-frame phase, so pointers stay valid through the rest of the frame. A global pointer names
 * the current world, and is set and restored around construction, stepping and teardown.
 */
#include "platform/World.h"

#include <algorithm>
#include <cassert>

#include "platform/Physics.h"
#include "platform/Reflection.h"
#include "platform/Sequence.h"
#include "platform/Statics.h"

namespace hue {

namespace {
World* g_current = nullptr;
using Clock = std::chrono::steady_clock;
}  // namespace

const char* PhaseName(Phase p) {
  switch (p) {
    case Phase::Input:
      return "input";
    case Phase::Physics:
      return "physics";
    case Phase::Start:
      return "start";
    case Phase::Update:
      return "update";
    case Phase::Sequences:
      return "sequences";
    case Phase::Particles:
      return "particles";
    case Phase::EndOfFrame:
      return "end_of_frame";
    case Phase::Count:
      break;
  }
  return "?";
}

World::World(WorldConfig config) : random(config.seed), gravity(config.gravity) {
  // A service passed in the config stays the caller's and must outlive the world; a null one is
  // replaced by an in-memory version owned here.
  if (!config.store) ownStore_ = std::make_unique<MemoryStore>();
  if (!config.analytics) ownAnalytics_ = std::make_unique<RecordingAnalytics>();
  if (!config.app) ownApp_ = std::make_unique<RecordingAppServices>();
  store_ = config.store ? config.store : ownStore_.get();
  analytics_ = config.analytics ? config.analytics : ownAnalytics_.get();
  app_ = config.app ? config.app : ownApp_.get();
  // Remembered so that a world made while another is current gives the place back when it is
  // destroyed.
  previous_ = g_current;
  g_current = this;
  RegisterPlatformTypes();
  physics_ = std::make_unique<Physics>(*this);
  scheduler_ = std::make_unique<Scheduler>(*this);
}

World::~World() {
  // Callbacks run during teardown must see this world as the current one.
  g_current = this;
  scheduler_->StopAll();
  // Destroy only queues, so objects_ is not changed while this loop walks it; children go with
  // their roots.
  for (auto& o : objects_)
    if (!o->transform().parent()) Destroy(*o);
  FlushDestroyed();
  scheduler_->StopAll();
  objects_.clear();
  physics_.reset();
  // Cleared after the objects, whose OnDestroy callbacks may still use these statics.
  ClearAllStatics();
  g_current = previous_;
}

World& World::Current() {
  assert(g_current && "no world is running");
  return *g_current;
}
World* World::CurrentOrNull() { return g_current; }

SceneObject& World::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& o = *objects_.back();
  if (parent) {
    // The links are set directly, so the object's local values count as relative to the parent;
    // unlike SetParent, nothing is converted to keep a world position.
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
    o.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
  }
  return o;
}

void World::ComponentAdded(Component& c) {
  components_.push_back(&c);
  // Queued even when inactive; PhaseStart keeps it waiting until it has awoken and is enabled.
  pendingStart_.push_back(&c);
  if (!deferAwake_ && c.gameObject().activeInHierarchy()) ActivateComponent(c);
}

// Safe to repeat: awoken_ lets Awake run once, and enabledCalled_ pairs each OnEnable with one
// OnDisable.
void World::ActivateComponent(Component& c) {
  if (deferAwake_ || c.destroying_) return;
  if (!c.owner_->activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    // Awake may have destroyed or deactivated its own object, in which case OnEnable must not
    // follow.
    if (c.destroying_ || !c.owner_->activeInHierarchy()) return;
  }
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
  }
}

void World::DeactivateComponent(Component& c) {
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
  // Sequences end with their object, not with a disabled component.
  if (!c.owner_->activeInHierarchy()) scheduler_->StopOwnedBy(c);
}

void World::EndDeferredAwake(const std::vector<SceneObject*>& createdInOrder) {
  assert(deferAwake_ > 0);
  // Deferrals nest; only the outermost end wakes anything.
  if (--deferAwake_ > 0) return;
  std::vector<Handle<SceneObject>> objs(createdInOrder.begin(), createdInOrder.end());
  for (auto& h : objs) {
    SceneObject* o = h.get();
    if (!o || o->destroying_ || !o->activeInHierarchy()) continue;
    // Indexed, with the size read each time, because an Awake may add components to this object.
    for (size_t i = 0; i < o->components_.size(); ++i) ActivateComponent(*o->components_[i]);
  }
}

// Flags the whole subtree at once, so its components get no further Update this frame even though
// they are freed later.
void World::MarkDestroying(SceneObject& obj) {
  obj.destroying_ = true;
  for (auto& c : obj.components_) c->destroying_ = true;
  for (Transform* t : obj.transform_.children()) MarkDestroying(t->gameObject());
}

void World::Destroy(SceneObject& obj) {
  if (obj.destroying_) return;
  MarkDestroying(obj);
  doomedObjects_.push_back(&obj);
}

void World::Destroy(Component& c) {
  if (c.destroying_) return;
  c.destroying_ = true;
  doomedComponents_.push_back(&c);
}

void World::FlushDestroyed() { PhaseEndOfFrame(); }

void World::PhaseEndOfFrame() {
  // Callbacks below may destroy more, so this repeats until both queues are empty.
  while (!doomedComponents_.empty() || !doomedObjects_.empty()) {
    auto comps = std::move(doomedComponents_);
    doomedComponents_.clear();
    for (Component* c : comps) {
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      scheduler_->StopOwnedBy(*c);
    }
    // A second pass, so each callback in this batch ran while the other components still existed.
    for (Component* c : comps) {
      c->MarkDead();
      components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
      pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), c), pendingStart_.end());
      auto& own = c->owner_->components_;
      // Erasing the owning pointer frees the component, so this has to come last.
      own.erase(std::remove_if(own.begin(), own.end(), [c](auto& p) { return p.get() == c; }), own.end());
    }

    auto objs = std::move(doomedObjects_);
    doomedObjects_.clear();
    // Whole subtrees, parents before children; a subtree whose root was already
    // destroyed with an ancestor is skipped.
    std::vector<SceneObject*> all;
    std::vector<Handle<SceneObject>> roots(objs.begin(), objs.end());
    for (auto& r : roots) {
      if (!r) continue;
      size_t first = all.size();
      all.push_back(r.get());
      for (size_t i = first; i < all.size(); ++i)
        for (Transform* t : all[i]->transform_.children()) all.push_back(&t->gameObject());
    }
    // A child destroyed before its parent is collected twice, as a root and within the parent's
    // subtree; duplicates go so that OnDestroy runs once.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (SceneObject* o : all)
      for (auto& c : o->components_)
        if (c->enabledCalled_) {
          c->enabledCalled_ = false;
          c->OnDisable();
        }
    for (SceneObject* o : all)
      for (auto& c : o->components_) {
        if (c->awoken_) c->OnDestroy();
        scheduler_->StopOwnedBy(*c);
      }
    // The erase steps below pick out their entries by this dead mark.
    for (SceneObject* o : all) {
      for (auto& c : o->components_) c->MarkDead();
      o->MarkDead();
    }
    auto dead = [](Component* c) { return !c->Alive(); };
    components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead), pendingStart_.end());
    // Unlinks the transforms before the objects are freed, so a surviving parent keeps no pointer
    // to a dead child.
    for (SceneObject* o : all) {
      o->transform_.Detach();
      for (Transform* t : o->transform_.children_) t->parent_ = nullptr;
      o->transform_.children_.clear();
    }
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return !o->Alive(); }),
                   objects_.end());
  }
}

void World::RunPhase(Phase p, float dt) {
  auto t0 = Clock::now();
  switch (p) {
    case Phase::Input:
      // Script frames count from 0, so a frameCount of 1 plays the events of frame 0.
      input.BeginFrame(time.frameCount - 1);
      break;
    case Phase::Physics:
      physics_->Step();
      break;
    case Phase::Start:
      PhaseStart();
      break;
    case Phase::Update:
      PhaseUpdate();
      break;
    case Phase::Sequences:
      scheduler_->Step();
      break;
    case Phase::Particles:
      for (auto& s : particleSteps_) s(dt);
      break;
    case Phase::EndOfFrame:
      PhaseEndOfFrame();
      break;
    case Phase::Count:
      break;
  }
  // Adds up over all frames; divide by profile_.frames for an average.
  profile_.seconds[static_cast<size_t>(p)] += std::chrono::duration<double>(Clock::now() - t0).count();
}

void World::Step(float dt) {
  World* outer = g_current;
  g_current = this;
  time.Advance(dt);
  // The order of the Phase enum is the order of the frame.
  for (int p = 0; p < static_cast<int>(Phase::Count); ++p) RunPhase(static_cast<Phase>(p), dt);
  ++profile_.frames;
  g_current = outer;
}

void World::PhaseStart() {
  if (pendingStart_.empty()) return;
  std::vector<Component*> batch;
  // Taking the queue first lets Start add components without disturbing this loop.
  batch.swap(pendingStart_);
  std::vector<Component*> later;
  for (Component* c : batch) {
    if (!c->Alive() || c->started_) continue;
    if (c->destroying_ || !c->awoken_ || !c->isActiveAndEnabled()) {
      // Not ready yet, so it keeps its place in line for the next frame.
      if (!c->destroying_) later.push_back(c);
      continue;
    }
    c->started_ = true;
    c->Start();
  }
  // Components added during Start wait for the next frame, after those still waiting.
  later.insert(later.end(), pendingStart_.begin(), pendingStart_.end());
  pendingStart_.swap(later);
}

void World::PhaseUpdate() {
  // Index loop over the count at the start: components added now wait for their
  // Start, and destruction only removes entries at the end of the frame.
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->started_ && !c->destroying_ && c->enabled_ && c->owner_->activeInHierarchy_) c->Update();
  }
}

std::vector<SceneObject*> World::AllObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

// Returns the first match in creation order. Inactive objects are skipped, but one queued for
// destruction can still be found until the end of the frame.
SceneObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->tag == tag) return o.get();
  return nullptr;
}

std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
  return out;
}

SceneObject* World::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->name == name) return o.get();
  return nullptr;
}

}  // namespace hue
