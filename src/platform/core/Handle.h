#pragma once
// Weak references to scene objects and components. A handle compares absent as
// soon as its target has been destroyed (at the end of the frame it was doomed in).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/base/ObjectPool.h"

namespace hue {

// The flag handles watch, shared by an object and the handles to it; the last of them
// frees it. Counted in place (one pointer per holder, no control block).
struct Life {
  bool alive = true;
  uint32_t refs = 0;
  // From the pools: the first handle to an object may be made in a running frame (a
  // first contact), and a pool hands out the blocks earlier objects left.
  static void* operator new(size_t size) { return PoolAllocate(size); }
  static void operator delete(void* p, size_t size) noexcept { PoolFree(p, size); }
};

// A counted reference to a Life.
class LifeRef {
 public:
  LifeRef() = default;
  explicit LifeRef(Life* life) : life_(life) {
    if (life_) ++life_->refs;
  }
  LifeRef(const LifeRef& o) : LifeRef(o.life_) {}
  LifeRef(LifeRef&& o) noexcept : life_(o.life_) { o.life_ = nullptr; }
  LifeRef& operator=(LifeRef o) noexcept {
    std::swap(life_, o.life_);
    return *this;
  }
  ~LifeRef() {
    if (life_ && --life_->refs == 0) delete life_;
  }
  Life* operator->() const { return life_; }
  explicit operator bool() const { return life_ != nullptr; }
  bool alive() const { return life_ && life_->alive; }

 private:
  Life* life_ = nullptr;
};

// Base of everything a handle can point at.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() {
    if (life_) life_->alive = false;
  }

  // The shared flag handles watch; made on the first handle, so objects nobody
  // refers to carry none.
  const LifeRef& LifeToken() const {
    if (!life_) {
      life_ = LifeRef(new Life);
      life_->alive = alive_;
    }
    return life_;
  }
  bool Alive() const { return alive_; }

 protected:
  void MarkDead() {
    alive_ = false;
    if (life_) life_->alive = false;
  }

 private:
  mutable LifeRef life_;
  // Last, so a derived class's small fields fill the padding after it: a component's
  // hot flags share the vtable pointer's cache line.
  bool alive_ = true;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : life_(p ? p->LifeToken() : LifeRef()), ptr_(p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& o) : life_(o.Token()), ptr_(o.Raw()) {}

  T* get() const { return life_.alive() ? ptr_ : nullptr; }
  T* operator->() const {
    assert(get() && "handle to a destroyed object");
    return get();
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    life_ = LifeRef();
    ptr_ = nullptr;
  }

  // For conversions between handle types only.
  const LifeRef& Token() const { return life_; }
  T* Raw() const { return ptr_; }

 private:
  LifeRef life_;
  T* ptr_ = nullptr;
};

}  // namespace hue
