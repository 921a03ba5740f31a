#pragma once
// Single-instance statics (LevelManager::Instance and friends) register here once;
// tearing a World down clears them all, so no world leaks into the next.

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

}  // namespace hue
