// One world frame of 1,000 objects whose every-frame component moves its transform,
// against a plain loop doing the same moves on a vector.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/World.h"

namespace {

constexpr int kObjects = 1000;
constexpr float kDt = 1.0f / 60.0f;

class Mover : public hue::Component {
 public:
  hue::Vec3 velocity{0, 0, 1};
  void Update() override {
    hue::Transform& t = transform();
    t.SetLocalPosition(t.localPosition() + velocity * kDt);
  }
};

struct Plain {
  hue::Vec3 position;
  hue::Vec3 velocity{0, 0, 1};
};

struct FrameWorld {
  hue::World world;
  FrameWorld() {
    for (int i = 0; i < kObjects; ++i) {
      auto& o = world.CreateObject("mover");
      o.AddComponent<Mover>()->velocity = {0, 0, 1.0f + static_cast<float>(i) * 0.001f};
    }
    world.Step(kDt);  // everyone has had Start
  }
};

void BM_WorldFrame(benchmark::State& state) {
  FrameWorld fw;
  for (auto _ : state) fw.world.Step(kDt);
}
BENCHMARK(BM_WorldFrame);

void PlainStep(std::vector<Plain>& v) {
  for (auto& p : v) p.position = p.position + p.velocity * kDt;
  benchmark::DoNotOptimize(v.data());
  benchmark::ClobberMemory();
}

void BM_PlainLoop(benchmark::State& state) {
  std::vector<Plain> v(kObjects);
  for (auto _ : state) PlainStep(v);
}
BENCHMARK(BM_PlainLoop);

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio, measured side by side: best of three rounds of each.
  FrameWorld fw;
  std::vector<Plain> v(kObjects);
  double world = 1e9, plain = 1e9;
  for (int round = 0; round < 3; ++round) {
    world = std::min(world, SecondsPerCall([&] { fw.world.Step(kDt); }));
    plain = std::min(plain, SecondsPerCall([&] { PlainStep(v); }));
  }
  std::printf("world frame %.0f ns, plain loop %.0f ns\n", world * 1e9, plain * 1e9);
  std::printf("RATIO bench_frame %.2f goal <= 4\n", world / plain);
  return 0;
}
