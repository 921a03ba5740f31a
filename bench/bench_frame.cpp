// One world frame of 1,000 objects whose every-frame component moves its transform,
// against a plain loop doing the same moves on a vector.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/core/World.h"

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio, measured side by side: batches of each alternate, and the best batch
  // of each counts.
  FrameWorld fw;
  std::vector<Plain> v(kObjects);
  double world = 1e9, plain = 1e9;
  for (int round = 0; round < 300; ++round) {
    world = std::min(world, hue::bench::BatchSecondsPerCall([&] { fw.world.Step(kDt); }, 20));
    plain = std::min(plain, hue::bench::BatchSecondsPerCall([&] { PlainStep(v); }, 20));
  }
  std::printf("world frame %.0f ns, plain loop %.0f ns\n", world * 1e9, plain * 1e9);
  std::printf("RATIO bench_frame %.2f goal <= 4\n", world / plain);
  return 0;
}
