#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/Random.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/TransformStore.h"
#include "platform/core/WorldSystem.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/Haptics.h"
#include "platform/services/Input.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/Log.h"
#include "platform/services/Screen.h"

namespace hue {

class AssetLibrary;
class World;

// Time spent in each phase of the frame. A one-off stall shows in the worst frame and
// its number, where the mean would hide it.
struct FrameProfile {
  static constexpr size_t kPhases = static_cast<size_t>(Phase::Count);
  std::array<double, kPhases> seconds{};  // summed over all frames
  std::array<double, kPhases> worstSeconds{};
  // The frame of the worst time, counted from 0 as input scripts count them; -1 before any.
  std::array<int64_t, kPhases> worstFrame = [] {
    std::array<int64_t, kPhases> a{};
    a.fill(-1);
    return a;
  }();
  int64_t frames = 0;

  double MeanSeconds(Phase p) const {
    return frames ? seconds[static_cast<size_t>(p)] / static_cast<double>(frames) : 0.0;
  }
  void Add(Phase p, double s, int64_t frame) {
    const size_t k = static_cast<size_t>(p);
    seconds[k] += s;
    if (worstFrame[k] < 0 || s > worstSeconds[k]) {
      worstSeconds[k] = s;
      worstFrame[k] = frame;
    }
  }
};

struct WorldConfig {
  uint64_t seed = 0x5EEDu;
  Vec3 gravity{0, -9.81f, 0};
  // Services the world does not own; when absent the world makes in-memory ones.
  KeyValueStore* store = nullptr;
  Analytics* analytics = nullptr;
  AppServices* app = nullptr;
  Haptics* haptics = nullptr;  // absent: a recording one, so nothing buzzes
};

// Owns every scene object and runs the frame (see Step).
class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world being run; game code reaches services through it.
  static World& Current();
  static World* CurrentOrNull();

  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Deferred: the object (with its children) or component goes at the end of the frame.
  void Destroy(SceneObject& obj);
  void Destroy(Component& c);
  // Runs pending destructions now.
  void FlushDestroyed();
  // Destroys the object (with its children) at once, leaving other pending destructions
  // to the end of the frame; the loader uses it to undo a half-built template, which may
  // happen in the middle of a frame.
  void DestroyNow(SceneObject& obj);

  // One frame, the phases in order.
  void Step(float dt);

  // Every object (roots and children) in creation order.
  std::vector<SceneObject*> AllObjects() const;
  SceneObject* FindWithTag(std::string_view tag) const;  // active objects only
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
  SceneObject* Find(std::string_view name) const;  // an active object by name

  // All components of a type in creation order (a stable order). Each type asked for
  // keeps its own list, filled as components are added, so a search walks only the
  // components of its type, not every component of the scene.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectObjectsOfType(out, includeInactive);
    return out;
  }
  // The same into `out` (its old contents replaced), which keeps its storage: a caller
  // that searches every frame allocates nothing.
  template <class T>
  void CollectObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (Component* c : TypeList(detail::ComponentTypeSlot<T>(), &IsA<T>))
      if (includeInactive || c->isActiveAndEnabled()) out.push_back(static_cast<T*>(c));
  }
  // Every live component of a type, active or not, in creation order, without a copy: for
  // a walk that tests activity itself and, while it runs, adds, removes or searches for
  // no component.
  template <class T>
  const std::vector<Component*>& ComponentsOfType() const {
    return TypeList(detail::ComponentTypeSlot<T>(), &IsA<T>);
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : TypeList(detail::ComponentTypeSlot<T>(), &IsA<T>))
      if (includeInactive || c->isActiveAndEnabled()) return static_cast<T*>(c);
    return nullptr;
  }

  Time time;
  Random random;
  // Effects draw from their own source, so changing a particle effect never changes
  // how a level plays.
  Random effects;
  Input input;
  Log log;
  Screen screen;
  Vec3 gravity;
  AssetLibrary* assets = nullptr;  // named templates and assets; set by the app
  KeyValueStore& store() { return *store_; }
  Analytics& analytics() { return *analytics_; }
  AppServices& app() { return *app_; }
  Haptics& haptics() { return *haptics_; }
  const FrameProfile& profile() const { return profile_; }

  // The world's system of type T, made on first use.
  template <class T>
  T& System() {
    if (T* s = FindSystem<T>()) return *s;
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    AddSystem(detail::SystemSlot<T>(), T::kPhase, std::move(made));
    return ref;
  }
  // The system if it has been made, else null.
  template <class T>
  T* FindSystem() const {
    const size_t slot = detail::SystemSlot<T>();
    return slot < systemBySlot_.size() ? static_cast<T*>(systemBySlot_[slot]) : nullptr;
  }
  // Shared ownership for a reader that may outlive the world (the audio device's mixer).
  template <class T>
  std::shared_ptr<T> SharedSystem() {
    System<T>();
    for (auto& e : systems_)
      if (e.slot == detail::SystemSlot<T>()) return std::static_pointer_cast<T>(e.system);
    return nullptr;
  }

  // While building a template, creation handlers wait until the whole tree exists.
  void BeginDeferredAwake() { ++deferAwake_; }
  void EndDeferredAwake(const std::vector<SceneObject*>& createdInOrder);
  bool awakeDeferred() const { return deferAwake_ > 0; }

  // Lifecycle plumbing used by SceneObject and Component.
  void ComponentAdded(Component& c);
  void ActivateComponent(Component& c);    // Awake (once) and OnEnable when active and enabled
  void DeactivateComponent(Component& c);  // OnDisable when OnEnable ran

 private:
  friend class SceneObject;  // takes its transform from the store
  void AddSystem(size_t slot, Phase phase, std::shared_ptr<WorldSystem> system);
  bool RunPhase(Phase p, float dt);  // false when the phase had nothing to do
  void PhaseStart();
  void PhaseUpdate();
  void DropDeadComponents();
  void PhaseEndOfFrame();
  void MarkDestroying(SceneObject& obj);
  void FreeDead();

  template <class T>
  static bool IsA(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  // The live components of one type (and its subtypes) in creation order, made on the
  // first search for the type from every component then alive.
  const std::vector<Component*>& TypeList(size_t slot, bool (*isA)(const Component*)) const;

  TransformStore transforms_;  // first: it outlives every object
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> components_;  // creation order; removed at the end of the frame
  struct TypeIndex {
    bool (*isA)(const Component*) = nullptr;  // null: the type was never searched for
    std::vector<Component*> list;
  };
  mutable std::vector<TypeIndex> typeIndex_;  // by component type slot
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startBatch_, startLater_;  // PhaseStart's, reused
  bool updating_ = false;                            // the update walk is running
  bool compactAfterUpdate_ = false;                  // components died during it
  std::vector<SceneObject*> doomedObjects_;
  std::vector<Component*> doomedComponents_;
  // What dies during a frame (or a flush) is freed after it, so the walks in progress
  // never touch freed memory.
  std::vector<std::unique_ptr<SceneObject>> deadObjects_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  int walking_ = 0;  // depth of frames and flushes in progress
  int deferAwake_ = 0;
  uint64_t componentSerial_ = 0;                      // the last serial given to a component
  std::vector<Handle<SceneObject>> deferredCreated_;  // of inner deferrals, run by the outermost
  struct SystemEntry {
    size_t slot;
    Phase phase;
    std::shared_ptr<WorldSystem> system;
  };
  std::vector<SystemEntry> systems_;        // creation order
  std::vector<WorldSystem*> systemBySlot_;  // by type slot
  std::array<std::vector<WorldSystem*>, static_cast<size_t>(Phase::Count)> systemsByPhase_;

  std::unique_ptr<KeyValueStore> ownStore_;
  std::unique_ptr<Analytics> ownAnalytics_;
  std::unique_ptr<AppServices> ownApp_;
  std::unique_ptr<Haptics> ownHaptics_;
  KeyValueStore* store_;
  Analytics* analytics_;
  AppServices* app_;
  Haptics* haptics_;
  FrameProfile profile_;
  World* previous_ = nullptr;
};

}  // namespace hue
