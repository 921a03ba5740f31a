// One world frame of 1,000 objects whose every-frame component moves its transform,
// against a plain loop doing the same moves on a vector.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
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
  // of each counts. The batches last about as long as each other: a short batch fits
  // into a quiet spell of a busy machine more often than a long one, which would favour
  // the cheaper side.
  FrameWorld fw;
  std::vector<Plain> v(kObjects);
  const double perStep = hue::bench::BatchSecondsPerCall([&] { fw.world.Step(kDt); }, 200);
  const double perLoop = hue::bench::BatchSecondsPerCall([&] { PlainStep(v); }, 200);
  const int steps = 16;
  const int loops = std::max(1, static_cast<int>(steps * perStep / perLoop + 0.5));
  double world = 1e9, plain = 1e9;
  for (int round = 0; round < 2000; ++round) {
    world = std::min(world, hue::bench::BatchSecondsPerCall([&] { fw.world.Step(kDt); }, steps));
    plain = std::min(plain, hue::bench::BatchSecondsPerCall([&] { PlainStep(v); }, loops));
  }
  std::printf("world frame %.0f ns, plain loop %.0f ns\n", world * 1e9, plain * 1e9);
  std::printf("RATIO bench_frame %.2f goal <= 4\n", world / plain);
  return 0;
}
