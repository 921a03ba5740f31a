#include "platform/core/World.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_set>

#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"
#include "platform/core/Statics.h"

namespace hue {

namespace {
World* g_current = nullptr;
// Worlds alive, oldest first: the current one falls back to a live world, never a freed one.
std::vector<World*>& LiveWorlds() {
  static std::vector<World*> worlds;
  return worlds;
}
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
    case Phase::Animation:
      return "animation";
    case Phase::Audio:
      return "audio";
    case Phase::EndOfFrame:
      return "end_of_frame";
    case Phase::Count:
      break;
  }
  return "?";
}

World::World(WorldConfig config) : random(config.seed), effects(config.seed ^ 0xEFFEC7u), gravity(config.gravity) {
  doomedObjects_.reserve(256);  // effects and pickups go every few frames of a run
  if (!config.store) ownStore_ = std::make_unique<MemoryStore>();
  if (!config.analytics) ownAnalytics_ = std::make_unique<RecordingAnalytics>();
  if (!config.app) ownApp_ = std::make_unique<RecordingAppServices>();
  if (!config.haptics) ownHaptics_ = std::make_unique<RecordingHaptics>();
  store_ = config.store ? config.store : ownStore_.get();
  analytics_ = config.analytics ? config.analytics : ownAnalytics_.get();
  app_ = config.app ? config.app : ownApp_.get();
  haptics_ = config.haptics ? config.haptics : ownHaptics_.get();
  previous_ = g_current;
  g_current = this;
  LiveWorlds().push_back(this);
  System<Scheduler>();
}

World::~World() {
  World* wasCurrent = g_current;
  g_current = this;
  System<Scheduler>().StopAll();
  for (auto& o : objects_)
    if (!o->transform().parent()) Destroy(*o);
  FlushDestroyed();
  System<Scheduler>().StopAll();
  FreeDead();
  objects_.clear();
  // Systems go after the objects that use them, the last made first.
  for (auto& list : systemsByPhase_) list.clear();
  systemBySlot_.clear();
  while (!systems_.empty()) systems_.pop_back();
  ClearAllStatics();
  auto& live = LiveWorlds();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  auto isLive = [&live](World* w) { return std::find(live.begin(), live.end(), w) != live.end(); };
  if (wasCurrent != this && isLive(wasCurrent))
    g_current = wasCurrent;
  else if (isLive(previous_))
    g_current = previous_;
  else
    g_current = live.empty() ? nullptr : live.back();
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
    o.transform_->cold_->parent = parent;
    parent->cold_->children.push_back(o.transform_);
    o.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
  }
  return o;
}

void World::ComponentAdded(Component& c) {
  c.serial_ = ++componentSerial_;
  components_.push_back(&c);
  for (TypeIndex& t : typeIndex_)
    if (t.isA && t.isA(&c)) t.list.push_back(&c);
  pendingStart_.push_back(&c);
  if (!deferAwake_ && c.gameObject().activeInHierarchy()) ActivateComponent(c);
}

void World::ActivateComponent(Component& c) {
  if (deferAwake_ || c.walk_.destroying) return;
  if (!c.owner_->activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (c.walk_.destroying || !c.owner_->activeInHierarchy()) return;
  }
  if (c.walk_.enabled && !c.enabledCalled_) {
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
  if (!c.owner_->activeInHierarchy()) System<Scheduler>().StopOwnedBy(c);
}

void World::EndDeferredAwake(const std::vector<SceneObject*>& createdInOrder) {
  assert(deferAwake_ > 0);
  deferredCreated_.insert(deferredCreated_.end(), createdInOrder.begin(), createdInOrder.end());
  if (--deferAwake_ > 0) return;
  std::vector<Handle<SceneObject>> objs;
  objs.swap(deferredCreated_);
  for (auto& h : objs) {
    SceneObject* o = h.get();
    if (!o || o->destroying_ || !o->activeInHierarchy()) continue;
    // An Awake may take the object down at once (a nested template that failed).
    for (size_t i = 0; h && i < o->components_.size(); ++i) ActivateComponent(*o->components_[i]);
  }
}

void World::MarkDestroying(SceneObject& obj) {
  // Every doomed object is queued, so a child moved out from under a doomed parent
  // before the end of the frame still goes.
  if (!obj.destroying_) {
    obj.destroying_ = true;
    doomedObjects_.push_back(&obj);
  }
  for (auto& c : obj.components_) c->walk_.destroying = true;
  for (Transform* t : obj.transform_->children()) MarkDestroying(t->gameObject());
}

void World::Destroy(SceneObject& obj) {
  if (obj.destroying_) return;
  MarkDestroying(obj);
}

void World::Destroy(Component& c) {
  if (c.walk_.destroying) return;
  c.walk_.destroying = true;
  doomedComponents_.push_back(&c);
}

void World::FlushDestroyed() { PhaseEndOfFrame(); }

void World::DestroyNow(SceneObject& obj) {
  // Set the other pending destructions aside as handles: some may go with this subtree.
  std::vector<Handle<SceneObject>> objs(doomedObjects_.begin(), doomedObjects_.end());
  std::vector<Handle<Component>> comps(doomedComponents_.begin(), doomedComponents_.end());
  doomedObjects_.clear();
  doomedComponents_.clear();
  obj.destroying_ = false;  // taken now even when it was already doomed
  Destroy(obj);
  PhaseEndOfFrame();
  for (auto& h : objs)
    if (h) doomedObjects_.push_back(h.get());
  for (auto& h : comps)
    if (h) doomedComponents_.push_back(h.get());
}

void World::PhaseEndOfFrame() {
  ++walking_;
  while (!doomedComponents_.empty() || !doomedObjects_.empty()) {
    auto comps = std::move(doomedComponents_);
    doomedComponents_.clear();
    for (Component* c : comps) {
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      System<Scheduler>().StopOwnedBy(*c);
    }
    for (Component* c : comps) {
      c->MarkDead();
      auto& own = c->owner_->components_;
      auto it = std::find_if(own.begin(), own.end(), [c](auto& p) { return p.get() == c; });
      if (it != own.end()) {
        deadComponents_.push_back(std::move(*it));
        own.erase(it);
      }
    }

    DropDeadComponents();

    auto objs = std::move(doomedObjects_);
    doomedObjects_.clear();
    // Whole subtrees as they stand now (children added since Destroy go too), called
    // back in creation order so every run sees the same order.
    std::unordered_set<SceneObject*> seen;
    for (SceneObject* r : objs) {
      if (!r->Alive() || !seen.insert(r).second) continue;
      std::vector<SceneObject*> stack{r};
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (Transform* t : o->transform_->children())
          if (seen.insert(&t->gameObject()).second) stack.push_back(&t->gameObject());
      }
    }
    std::vector<SceneObject*> all;
    all.reserve(seen.size());
    for (auto& o : objects_)
      if (seen.count(o.get())) all.push_back(o.get());
    for (SceneObject* o : all) {
      o->destroying_ = true;
      for (auto& c : o->components_) c->walk_.destroying = true;
    }
    // Index loops: a callback may add components to a dying object.
    for (SceneObject* o : all)
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (c.enabledCalled_) {
          c.enabledCalled_ = false;
          c.OnDisable();
        }
      }
    for (SceneObject* o : all)
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (c.awoken_) c.OnDestroy();
        System<Scheduler>().StopOwnedBy(c);
      }
    for (SceneObject* o : all) {
      for (auto& c : o->components_) c->MarkDead();
      o->MarkDead();
    }
    DropDeadComponents();
    for (SceneObject* o : all) {
      o->transform_->Detach();
      for (Transform* t : o->transform_->cold_->children) t->cold_->parent = nullptr;
      o->transform_->cold_->children.clear();
    }
    auto gone = std::stable_partition(objects_.begin(), objects_.end(), [](auto& o) { return o->Alive(); });
    for (auto it = gone; it != objects_.end(); ++it) deadObjects_.push_back(std::move(*it));
    objects_.erase(gone, objects_.end());
  }
  if (--walking_ == 0) FreeDead();
}

void World::DropDeadComponents() {
  auto dead = [](Component* c) { return !c->Alive(); };
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead), pendingStart_.end());
  // Nothing walks these by index: the dead leave them at once, before they are freed.
  for (TypeIndex& t : typeIndex_) std::erase_if(t.list, dead);
  // The update walk goes by index over this list: while it runs, dead entries stay
  // (still in memory until the frame ends) and the walk drops them when done.
  if (updating_) {
    compactAfterUpdate_ = true;
    return;
  }
  components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
}

void World::FreeDead() {
  // Moved out first: a destructor may destroy more.
  auto objs = std::move(deadObjects_);
  auto comps = std::move(deadComponents_);
  deadObjects_.clear();
  deadComponents_.clear();
  comps.clear();
  objs.clear();
}

size_t detail::NextComponentTypeSlot() {
  static size_t next = 0;
  return next++;
}

const std::vector<Component*>& World::TypeList(size_t slot, bool (*isA)(const Component*)) const {
  if (slot >= typeIndex_.size()) typeIndex_.resize(slot + 1);
  TypeIndex& t = typeIndex_[slot];
  if (!t.isA) {
    t.isA = isA;
    for (Component* c : components_)
      if (c->Alive() && isA(c)) t.list.push_back(c);
  }
  return t.list;
}

size_t detail::NextSystemSlot() {
  static size_t next = 0;
  return next++;
}

void World::AddSystem(size_t slot, Phase phase, std::shared_ptr<WorldSystem> system) {
  if (systemBySlot_.size() <= slot) systemBySlot_.resize(slot + 1, nullptr);
  systemBySlot_[slot] = system.get();
  systemsByPhase_[static_cast<size_t>(phase)].push_back(system.get());
  systems_.push_back({slot, phase, std::move(system)});
}

bool World::RunPhase(Phase p, float dt) {
  bool ran = false;
  switch (p) {
    case Phase::Input:
      input.BeginFrame(time.frameCount - 1);
      ran = true;
      break;
    case Phase::Start:
      ran = !pendingStart_.empty();
      PhaseStart();
      break;
    case Phase::Update:
      ran = true;
      PhaseUpdate();
      break;
    case Phase::EndOfFrame:
      ran = !doomedComponents_.empty() || !doomedObjects_.empty();
      PhaseEndOfFrame();
      break;
    default:
      break;
  }
  // A system made during its own phase's walk waits for the next frame.
  auto& list = systemsByPhase_[static_cast<size_t>(p)];
  for (size_t i = 0, n = list.size(); i < n; ++i) list[i]->Step(dt);
  return ran || !list.empty();
}

void World::Step(float dt) {
  World* outer = g_current;
  g_current = this;
  ++walking_;
  time.Advance(dt);
  // One clock reading per phase boundary: each phase's time is the gap to the next. A
  // phase with nothing to do reads no clock (a reading costs more than the phase) and
  // counts as no time; the little it took falls to the next phase that works.
  auto t0 = Clock::now();
  for (int p = 0; p < static_cast<int>(Phase::Count); ++p) {
    double seconds = 0;
    if (RunPhase(static_cast<Phase>(p), dt)) {
      auto t1 = Clock::now();
      seconds = std::chrono::duration<double>(t1 - t0).count();
      t0 = t1;
    }
    profile_.Add(static_cast<Phase>(p), seconds, time.frameCount - 1);
  }
  ++profile_.frames;
  if (--walking_ == 0) FreeDead();
  g_current = outer;
}

void World::PhaseStart() {
  if (pendingStart_.empty()) return;
  // The two lists are kept between frames: components that wait (inactive, disabled)
  // pass through every frame, and a frame should not allocate for them.
  std::vector<Component*>& batch = startBatch_;
  std::vector<Component*>& later = startLater_;
  batch.clear();
  later.clear();
  batch.swap(pendingStart_);
  for (Component* c : batch) {
    if (!c->Alive() || c->walk_.started) continue;
    if (c->walk_.destroying || !c->awoken_ || !c->isActiveAndEnabled()) {
      if (!c->walk_.destroying) later.push_back(c);
      continue;
    }
    c->walk_.started = true;
    c->Start();
  }
  // Components added during Start wait for the next frame, after those still waiting.
  later.insert(later.end(), pendingStart_.begin(), pendingStart_.end());
  pendingStart_.swap(later);
  batch.clear();
}

void World::PhaseUpdate() {
  // By index over the count at the start: components added now wait for their Start,
  // and entries are only dropped after the walk (DropDeadComponents).
  updating_ = true;
  // One load and one branch for the flags (all on the component's first line): the walk
  // is the frame's hottest loop. A dead component is always a destroying one too.
  Component::WalkFlags runs;
  runs.started = true;
  runs.destroying = false;
  runs.enabled = true;
  runs.ownerActive = true;
  uint32_t runsWord = 0;
  std::memcpy(&runsWord, &runs, sizeof runs);
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    uint32_t word = 0;
    std::memcpy(&word, &c->walk_, sizeof word);
    if (word == runsWord) {
      assert(c->Alive());
      c->Update();
    }
  }
  updating_ = false;
  if (compactAfterUpdate_) {
    compactAfterUpdate_ = false;
    DropDeadComponents();
  }
}

std::vector<SceneObject*> World::AllObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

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
