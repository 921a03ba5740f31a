#pragma once
// Weak references to scene objects and components. A handle compares absent as
// soon as its target has been destroyed (at the end of the frame it was doomed in).
#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace hue {

struct Life {
  bool alive = true;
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
  const std::shared_ptr<Life>& LifeToken() const {
    if (!life_) {
      life_ = std::make_shared<Life>();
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
  bool alive_ = true;  // first: the hot loops read it beside the vtable pointer
  mutable std::shared_ptr<Life> life_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : life_(p ? p->LifeToken() : nullptr), ptr_(p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& o) : life_(o.Token()), ptr_(o.Raw()) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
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
    life_.reset();
    ptr_ = nullptr;
  }

  // For conversions between handle types only.
  const std::shared_ptr<Life>& Token() const { return life_; }
  T* Raw() const { return ptr_; }

 private:
  std::shared_ptr<Life> life_;
  T* ptr_ = nullptr;
};

}  // namespace hue
