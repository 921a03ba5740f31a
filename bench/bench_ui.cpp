// The event system's hit list under a point: a screen-space canvas of 200 elements
// against one of 20, the same screen, the same query points. A menu-like layout: a
// full-screen backdrop and a grid of tiles, so every query hits the backdrop and
// about one tile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"

namespace {

using namespace hue;

struct Menu {
  std::unique_ptr<World> world;
  std::vector<Vec2> points;

  explicit Menu(int elements) : world(std::make_unique<World>()) {
    world->screen = {1080, 1920};
    SceneObject& root = world->CreateObject("Canvas");
    root.AddComponent<Canvas>();
    SceneObject& back = world->CreateObject("Backdrop", &root.transform());
    auto* br = back.AddComponent<UIRect>();
    br->SetAnchors({0, 0}, {1, 1});
    br->SetSizeDelta({0, 0});
    back.AddComponent<Image>();
    const int tiles = elements - 1;
    const int cols = std::max(1, static_cast<int>(std::round(std::sqrt(tiles * 1080.0 / 1920.0))));
    const int rows = (tiles + cols - 1) / cols;
    const float w = 1080.0f / static_cast<float>(cols), h = 1920.0f / static_cast<float>(rows);
    for (int i = 0; i < tiles; ++i) {
      SceneObject& o = world->CreateObject("Tile", &back.transform());
      auto* r = o.AddComponent<UIRect>();
      r->SetAnchors({0, 0}, {0, 0});
      r->SetPivot({0, 0});
      r->SetSizeDelta({w * 0.9f, h * 0.9f});
      r->SetAnchoredPosition({static_cast<float>(i % cols) * w, static_cast<float>(i / cols) * h});
      o.AddComponent<Image>();
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 1080), y(0, 1920);
    for (int i = 0; i < 256; ++i) points.push_back({x(rng), y(rng)});
    // The first query lays the canvas out; the measured ones find it ready.
    EventSystem::RaycastAll(*world, points[0]);
  }
};

// Both worlds live side by side and go in reverse order.
struct Menus {
  Menu small{20};
  Menu large{200};
};
Menus& TheMenus() {
  static Menus m;
  return m;
}

double g_time[2] = {0, 0};

void BM_HitList(benchmark::State& state) {
  const bool large = state.range(0) == 200;
  Menu& menu = large ? TheMenus().large : TheMenus().small;
  std::vector<UIRaycastResult> results;
  double total = 0;
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    auto t0 = hue::bench::ThreadClock::now();
    for (Vec2 p : menu.points) {
      EventSystem::RaycastAll(*menu.world, p, results);
      hits += results.size();
    }
    double s = std::chrono::duration<double>(hue::bench::ThreadClock::now() - t0).count();
    total += s;
    state.SetIterationTime(s);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  g_time[large ? 1 : 0] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitList)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A side that did not run fails the goal rather than passing it.
  double ratio = g_time[0] > 0 && g_time[1] > 0 ? g_time[1] / g_time[0] : 1e9;
  std::printf("RATIO bench_ui %.2f goal <= 3\n", ratio);
  return 0;
}
