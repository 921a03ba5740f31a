#pragma once
// Shared by the benchmark programs: timing a call, and (in the one file of a program
// that defines HUE_COUNT_ALLOCATIONS before including this) counting heap allocations.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace hue::bench {

// Mean time of one call, over enough calls to fill a fifth of a second.
template <class F>
double SecondsPerCall(F&& f) {
  using Clock = std::chrono::steady_clock;
  int n = 1;
  for (;;) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) f();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s > 0.2) return s / n;
    n *= 2;
  }
}

// Mean time of one call over a short batch; take the best of many batches to see what
// the code costs when nothing else on the machine gets in the way.
template <class F>
double BatchSecondsPerCall(F&& f, int calls) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double>(Clock::now() - t0).count() / calls;
}

inline std::atomic<long> allocations{0};

}  // namespace hue::bench

#ifdef HUE_COUNT_ALLOCATIONS
// malloc-backed on purpose; g++ 12 flags the matching free when it inlines both.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  hue::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
