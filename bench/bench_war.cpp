// The castle war costs what its figures cost: one world frame of the war with 300
// shipped figures against one with 30, laid out at the same density (the same area per
// figure), in one run. Nothing is searched per frame, so the ratio stays near 10. Each
// size is timed on its best batch of several, in wars made anew and measured in turn,
// so a busy machine does not decide it.
#include <cstdio>
#include <map>
#include <vector>

#include "WarScene.h"
#include "platform/physics/Physics.h"

namespace {

using namespace hue;

std::map<int, double> g_frame;

void BM_WarFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::War war(n);
  World& w = *war.world;
  double best = 1e9;
  for (auto _ : state) {
    double s = bench::BatchSecondsPerCall([&] { w.Step(1.0f / 60); }, 10);
    best = std::min(best, s);
    state.SetIterationTime(s);
  }
  g_frame[n] = g_frame.count(n) ? std::min(g_frame[n], best) : best;
  state.counters["crowd"] = static_cast<double>(war.player->Allys.size());
  state.counters["guards"] = static_cast<double>(LevelManager::Instance->Guards.size());
  state.counters["contacts"] = static_cast<double>(w.System<Physics>().contactCount());
}
BENCHMARK(BM_WarFrame)->Apply(bench::WarSizes);

}  // namespace

int main(int argc, char** argv) {
  hue::bench::RunWarsInterleaved(argc, argv);
  double small = g_frame[30], large = g_frame[300];
  std::printf("RATIO bench_war %.2f goal <= 12\n", small > 0 ? large / small : 0.0);
  return 0;
}
