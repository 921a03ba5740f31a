#pragma once
// Single-instance statics (LevelManager::Instance and friends) register here once;
// tearing a World down clears them all, so no world leaks into the next.
#include "platform/core/Handle.h"

namespace hue {

class StaticSlotBase {
 public:
  StaticSlotBase();
  virtual void Clear() = 0;

 protected:
  ~StaticSlotBase() = default;
};

void ClearAllStatics();

// A static instance pointer that a world teardown resets:
//   static inline StaticInstance<LevelManager> Instance;
template <class T>
class StaticInstance final : public StaticSlotBase {
 public:
  StaticInstance& operator=(T* p) {
    p_ = p;
    return *this;
  }
  operator T*() const { return p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void Clear() override { p_ = nullptr; }

 private:
  T* p_ = nullptr;
};

// A weak static reference that a world teardown resets; it reads absent as soon as
// its object has been destroyed:
//   static inline StaticHandle<Jukebox> _instance;
template <class T>
class StaticHandle final : public StaticSlotBase {
 public:
  StaticHandle& operator=(T* p) {
    h_ = p;
    return *this;
  }
  operator T*() const { return h_.get(); }
  T* operator->() const { return h_.operator->(); }
  T* get() const { return h_.get(); }
  void Clear() override { h_.reset(); }

 private:
  Handle<T> h_;
};

}  // namespace hue
