#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ObjectPool.h"
#include "platform/core/Handle.h"
#include "platform/core/Transform.h"

namespace hue {

class World;
class SceneObject;
class Collider;
class Hasher;
class Sequence;
class SequenceHandle;

// Base of every behaviour. The world calls the virtual hooks in the frame order:
// Awake at creation, OnEnable/OnDisable with activity, Start before the first
// Update, trigger and particle callbacks, OnDestroy at the end of the frame it was
// destroyed in.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;
  static void* operator new(size_t size) { return PoolAllocate(size); }
  static void operator delete(void* p, size_t size) noexcept { PoolFree(p, size); }

  SceneObject& gameObject() const { return *owner_; }
  Transform& transform() const { return *transform_; }
  World& world() const;

  bool enabled() const { return walk_.enabled; }
  void SetEnabled(bool e);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;
  // The order the component was made in, within its world (from 1); systems that keep
  // their members in creation order sort by it.
  uint64_t serial() const { return serial_; }

  // Starts a sequence owned by this component; it ends with the object.
  SequenceHandle StartSequence(Sequence seq);
  void StopAllSequences();
  // Calls a registered method of this component by name after `delay` seconds of game time.
  void Invoke(const std::string& method, float delay);
  void CancelInvoke(const std::string& method);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnParticleCollision(SceneObject& /*other*/) {}
  // Adds the fields this component wants in the world-state hash.
  virtual void HashState(Hasher& /*h*/) const {}

 private:
  friend class SceneObject;
  friend class World;
  // What the update walk tests, side by side so it reads them as one word: started, not
  // being destroyed, enabled, on an active object.
  struct WalkFlags {
    bool started = false;
    bool destroying = false;
    bool enabled = true;
    bool ownerActive = true;  // mirror of the object's activeInHierarchy, so the walk stays in this object
  };
  static_assert(sizeof(WalkFlags) == 4, "the walk reads its flags as four bytes");
  // The flags first: they fill the padding after Object's, beside the vtable pointer.
  WalkFlags walk_;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  uint64_t serial_ = 0;
  SceneObject* owner_ = nullptr;
  Transform* transform_ = nullptr;  // the owner's, kept here so a move reads no other object
};
// Small enough that a component with a few fields of its own takes one cache line.
static_assert(sizeof(void*) != 8 || sizeof(Component) == 48, "the component base grew");

// A node of the scene: name, tag, layer, active flag, transform and components.
// Owned by its World; destroy it through World::Destroy (takes effect at the end of the frame).
class SceneObject : public Object {
  Transform* transform_;  // in the world's TransformStore
  World* world_;

 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;
  static void* operator new(size_t size) { return PoolAllocate(size); }
  static void operator delete(void* p, size_t size) noexcept { PoolFree(p, size); }

  World& world() const { return *world_; }
  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  // index 0..31 into the layer table
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool keepAcrossScenes = false;  // survives a scene change (single-instance objects)

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // True from World::Destroy until the object is gone at the end of the frame.
  bool destroying() const { return destroying_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // Depth-first, this object first, children in order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children())
      if (T* t = c->gameObject().template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (Transform* c : transform_->children())
      c->gameObject().template GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = transform_; t; t = t->parent())
      if (T* c = t->gameObject().template GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  Component* Attach(std::unique_ptr<Component> c);
  void OnHierarchyChanged();
  void RefreshActive(bool parentActive);

  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
};

using ObjectHandle = Handle<SceneObject>;
template <class T>
using Ref = Handle<T>;

inline World& Component::world() const { return owner_->world(); }
inline bool Component::isActiveAndEnabled() const { return walk_.enabled && owner_->activeInHierarchy(); }

}  // namespace hue
