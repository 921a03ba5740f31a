/*
 * Hands out blocks of up to 1024 bytes from 64 size classes, each with a free list and a chunk it
 * is still cutting up. Freed blocks go back to their class, while chunks are released only when
 * the static Pools is destroyed. Address-sanitizer builds use the plain heap throughout.
 */
#include "platform/base/ObjectPool.h"

#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HUE_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUE_PLAIN_HEAP 1
#endif
#endif

namespace hue {

#ifdef HUE_PLAIN_HEAP

void* PoolAllocate(size_t size) { return ::operator new(size); }
void PoolFree(void* p, size_t) noexcept { ::operator delete(p); }

#else

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kLargest = 1024;  // bigger blocks go to the heap
constexpr size_t kClasses = kLargest / kGrain;
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kLine = 64;  // chunks start on a cache line, so blocks of whole lines never straddle one

// The link lives inside the freed block itself, which the 16-byte grain has room for.
struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* bump = nullptr;
  char* end = nullptr;
};

struct Pools {
  SizeClass classes[kClasses];
  std::vector<void*> chunks;
  ~Pools() {
    for (void* c : chunks) ::operator delete(c, std::align_val_t(kLine));
  }
};

Pools& Get() {
  static Pools pools;
  return pools;
}

}  // namespace

void* PoolAllocate(size_t size) {
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator new(size);
  // Sizes 1 to 16 give class 0, and 17 gives class 1 with 32-byte blocks.
  size_t index = (size + kGrain - 1) / kGrain - 1;
  size_t rounded = (index + 1) * kGrain;
  Pools& pools = Get();
  SizeClass& c = pools.classes[index];
  if (c.free) {
    FreeBlock* b = c.free;
    c.free = b->next;
    return b;
  }
  if (c.bump + rounded > c.end) {
    char* chunk = static_cast<char*>(::operator new(kChunk, std::align_val_t(kLine)));
    pools.chunks.push_back(chunk);
    c.bump = chunk;
    c.end = chunk + kChunk;
  }
  void* p = c.bump;
  c.bump += rounded;
  return p;
}

void PoolFree(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  // size must match the allocation's, as the block carries no record of its class.
  size_t index = (size + kGrain - 1) / kGrain - 1;
  auto* b = static_cast<FreeBlock*>(p);
  b->next = Get().classes[index].free;
  Get().classes[index].free = b;
}

#endif

}  // namespace hue
