#pragma once
// Shared by the benchmark programs: timing a call on the thread's CPU clock, and (in
// the one file of a program that defines HUE_COUNT_ALLOCATIONS before including this)
// counting heap allocations.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace hue::bench {

// The calling thread's CPU clock. A bench times what the game's code costs: a spell in
// which a busy machine hands the core to another program is not part of it, and a
// batch cut by one still counts whole. (Nothing a bench times on it works on another
// thread; what waits on the disk or the GL driver's threads keeps the wall clock.)
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(static_cast<rep>(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
  }
};

// Mean time of one call, over enough calls to fill a fifth of a second.
template <class F>
double SecondsPerCall(F&& f) {
  using Clock = ThreadClock;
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
  using Clock = ThreadClock;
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
