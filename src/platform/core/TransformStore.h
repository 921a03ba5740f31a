#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Transform.h"

namespace hue {

// The world's transforms, side by side in blocks that never move: the one-line hot
// parts of a block in a row, their links and world poses in a row after them. A freed
// slot is taken again by the next object, so a level built after a teardown fills the
// same memory; freeing never allocates, so objects can go in a running frame.
class TransformStore {
 public:
  TransformStore();
  ~TransformStore();
  TransformStore(const TransformStore&) = delete;
  TransformStore& operator=(const TransformStore&) = delete;

  Transform& Make(SceneObject& owner);
  void Release(Transform& t) noexcept;
  size_t live() const { return live_; }

 private:
  static constexpr size_t kPerBlock = 256;
  struct Block;
  struct FreeSlot {
    FreeSlot* next;
    void* cold;
  };
  std::vector<std::unique_ptr<Block>> blocks_;
  size_t usedInLast_ = kPerBlock;  // slots of the last block handed out so far
  FreeSlot* free_ = nullptr;
  size_t live_ = 0;
};

}  // namespace hue
