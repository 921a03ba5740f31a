// The frame's draw list of the castle war costs at most twice the war itself: gathering
// the renderers, their world matrices (each figure's pose evaluated once), programs and
// the transparent sort for 300 shipped figures, against the world step of the same war,
// in one run; every figure drawn (no view culls any), the GL calls not part of it. And
// it costs what its figures cost: 300 figures against 30 at the same density. Each
// figure is timed on its best batch of several, in wars made anew and measured in turn,
// so a busy machine does not decide it.
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#define HUE_COUNT_ALLOCATIONS
#include "WarScene.h"
#include "frontend/gl/DrawList.h"

namespace {

using namespace hue;

// The shader library's choice of queue without GL: a shader file that says
// "// queue transparent" draws blended. Looked up by name as the library does; the
// program itself is never needed, since nothing is drawn.
class FilePrograms : public DrawList::Programs {
 public:
  explicit FilePrograms(const AssetSource& source) : source_(source) {}
  DrawList::Program Get(const std::string& shaderName) override {
    auto it = programs_.find(shaderName);
    if (it != programs_.end()) return it->second;
    DrawList::Program p;
    auto text = source_.Read("shaders/" + shaderName + ".glsl");
    p.transparent = text && text->find("// queue transparent") != std::string::npos;
    return programs_.emplace(shaderName, p).first->second;
  }
  DrawList::Program Fallback() override { return {}; }

 private:
  const AssetSource& source_;
  std::unordered_map<std::string, DrawList::Program> programs_;
};

std::map<int, double> g_build, g_step;
double g_allocs = 0;

void BM_WarDrawList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::War war(n);
  World& w = *war.world;
  FilePrograms programs(war.lib.source());
  DrawList list;
  const Vec3 eye{0, 12, -14};
  double best = 1e9, bestStep = 1e9;
  for (auto _ : state) {
    // The poses move on between batches; the step is timed on its own batch.
    bestStep = std::min(bestStep, bench::BatchSecondsPerCall([&] { w.Step(1.0f / 60); }, 5));
    double s = bench::BatchSecondsPerCall(
        [&] {
          list.BeginFrame();
          list.Build(w, ~0u, eye, programs);
          benchmark::DoNotOptimize(list.opaque().data());
        },
        5);
    best = std::min(best, s);
    state.SetIterationTime(s);
  }
  // Heap allocations of a frame's draw list once it has seen the war (there should be none).
  const long a0 = bench::allocations.load();
  for (int i = 0; i < 10; ++i) {
    list.BeginFrame();
    list.Build(w, ~0u, eye, programs);
  }
  g_allocs = std::max(g_allocs, static_cast<double>(bench::allocations.load() - a0) / 10);
  g_build[n] = g_build.count(n) ? std::min(g_build[n], best) : best;
  g_step[n] = g_step.count(n) ? std::min(g_step[n], bestStep) : bestStep;
  state.counters["renderers"] = war.renderers;
  state.counters["opaque"] = static_cast<double>(list.opaque().size());
  state.counters["posed"] = static_cast<double>(list.posedFigures());
  state.counters["step_us"] = bestStep * 1e6;
}
BENCHMARK(BM_WarDrawList)->Apply(bench::WarSizes);

}  // namespace

int main(int argc, char** argv) {
  hue::bench::RunWarsInterleaved(argc, argv);
  const double small = g_build[30], large = g_build[300], step = g_step[300];
  std::printf("RATIO war_draw %.2f goal <= 12\n", small > 0 ? large / small : 0.0);
  std::printf("RATIO war_draw_vs_step %.2f goal <= 2\n", step > 0 ? large / step : 0.0);
  std::printf("RATIO war_draw_allocs_per_frame %.1f goal <= 0\n", g_allocs);
  return 0;
}
