#pragma once
#include <cstddef>

namespace hue {

// Scene objects and components come from size-class pools, so the ones made together
// lie together in memory and the frame's walk over them stays in cache. Sanitizer
// builds use the plain heap so every access is still checked.
void* PoolAllocate(size_t size);
void PoolFree(void* p, size_t size) noexcept;

}  // namespace hue
