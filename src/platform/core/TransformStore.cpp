/*
 * Hands out transforms from blocks of 256 slots, each slot a hot part paired with a cold one. Make
 * takes the most recently freed slot first, then the next unused one in the last block, and adds a
 * block only when both run out. Release destroys both parts and puts the slot on the free list.
 */
#include "platform/core/TransformStore.h"

#include <cassert>
#include <new>

namespace hue {

struct TransformStore::Block {
  alignas(Transform) unsigned char hot[kPerBlock * sizeof(Transform)];
  alignas(Transform::Cold) unsigned char cold[kPerBlock * sizeof(Transform::Cold)];
  // Pairs with the delete below: memory from an aligned new must go back with the same alignment.
  static void* operator new(size_t n) { return ::operator new(n, std::align_val_t(alignof(Transform))); }
  static void operator delete(void* p) noexcept { ::operator delete(p, std::align_val_t(alignof(Transform))); }

  void* HotAt(size_t i) { return hot + i * sizeof(Transform); }
  void* ColdAt(size_t i) { return cold + i * sizeof(Transform::Cold); }
};

TransformStore::TransformStore() = default;
TransformStore::~TransformStore() { assert(live_ == 0 && "a transform outlives its world"); }

Transform& TransformStore::Make(SceneObject& owner) {
  void* hot;
  void* cold;
  if (free_) {
    FreeSlot* f = free_;
    free_ = f->next;
    hot = f;
    cold = f->cold;
  } else {
    // Also true before the first block exists, as usedInLast_ starts at kPerBlock.
    if (usedInLast_ == kPerBlock) {
      blocks_.push_back(std::make_unique<Block>());
      usedInLast_ = 0;
    }
    hot = blocks_.back()->HotAt(usedInLast_);
    cold = blocks_.back()->ColdAt(usedInLast_);
    ++usedInLast_;
  }
  ++live_;
  // The cold part is built first because the transform keeps a pointer to it.
  return *new (hot) Transform(*new (cold) Transform::Cold(owner));
}

void TransformStore::Release(Transform& t) noexcept {
  Transform::Cold* cold = t.cold_;
  cold->~Cold();
  t.~Transform();
  // The freed hot slot remembers its cold part for the next object.
  free_ = new (&t) FreeSlot{free_, cold};
  --live_;
}

}  // namespace hue
