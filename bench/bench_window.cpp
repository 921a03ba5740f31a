// The window's frame on a large phone screen costs little more than on the small one:
// the game scene played by the bot, each of frames 300-599 drawn off screen (Mesa's
// software renderer where there is no GPU) at 540 x 960 and at the large phones'
// 1080 x 2400 and 1170 x 2532, side by side from the same world state, so a busy spell
// of the machine lands on every size alike. A frame is the world step and the drawing
// with GL finished; the sizes take turns drawing first, so each pays its share of the
// frame's texture uploads. The large screens draw their 3D scene at about 0.8 megapixels
// and scale it up, the UI at full resolution. Frames go in batches of 30; each batch is
// judged on its best of several plays, and the claim is the worst batch of the worst
// large screen: the moment a player on the large phone meets, not a mean that hides it.
// The same screen with the scene at full resolution is shown beside it (one play).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/sdl/GameLoop.h"
#include "game/Boot.h"
#include "game/Bot.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/Haptics.h"
#include "platform/services/KeyValueStore.h"

namespace {

using namespace hue;

constexpr int kFirst = 300, kLast = 599, kBatch = 30, kPlays = 3;
constexpr int kBatches = (kLast - kFirst + 1) / kBatch;
constexpr float kSceneBudget = 0.8e6f;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_window: %s\n", why.c_str());
  std::exit(1);
}

struct Size {
  int w, h;
  float sceneBudget = kSceneBudget;
  int sceneW = 0, sceneH = 0;  // as drawn
};

// One bot play on the largest screen; for each size, each batch's mean frame.
std::vector<std::vector<double>> Play(std::vector<Size>& sizes) {
  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingAppServices app;
  NoHaptics haptics;
  GameBoot game;
  BootOptions boot;
  boot.width = 1080;
  boot.height = 2400;
  if (Status s = game.Load(boot, {&store, &analytics, &app, &haptics}); !s) Die(s.error().message);
  World& world = game.world();
  GameLoop loop(world, &game.library().source());
  WindowSettings window;
  window.width = boot.width;
  window.height = boot.height;
  window.offscreen = true;
  window.vsync = false;
  if (Status opened = loop.Open(window); !opened) Die("no window: " + opened.error().message);
  if (Status s = game.Start(); !s) Die(s.error().message);
  world.screen.width = boot.width;
  world.screen.height = boot.height;
  Bot bot;
  std::vector<std::vector<double>> out(sizes.size(), std::vector<double>(kBatches, 0));
  std::vector<double> frame(sizes.size());
  for (int f = 0; f <= kLast; ++f) {
    bot.Act(world);
    auto t0 = std::chrono::steady_clock::now();
    world.Step(GameLoop::kFixedDt);
    const double step = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (f < kFirst - 5) continue;  // a few frames drawn before the count: every size's targets made
    for (size_t k = 0; k < sizes.size(); ++k) {
      const size_t i = (k + static_cast<size_t>(f)) % sizes.size();
      loop.SetSceneMaxPixels(sizes[i].sceneBudget);
      Result<FrameTiming> t = loop.DrawAt(sizes[i].w, sizes[i].h);
      if (!t) Die(t.error().message);
      frame[i] = step + t->total();
      sizes[i].sceneW = loop.measuredSceneWidth();
      sizes[i].sceneH = loop.measuredSceneHeight();
    }
    if (f >= kFirst)
      for (size_t i = 0; i < sizes.size(); ++i) out[i][(f - kFirst) / kBatch] += frame[i] / kBatch;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::vector<Size> sizes{{540, 960}, {1080, 2400}, {1170, 2532}, {1080, 2400, 0}};
  std::vector<std::vector<double>> best(sizes.size(), std::vector<double>(kBatches, 1e9));
  for (int play = 0; play < kPlays; ++play) {
    // The full-resolution reference is only shown: one play of it.
    std::vector<Size> drawn(sizes.begin(), play == 0 ? sizes.end() : sizes.end() - 1);
    std::vector<std::vector<double>> p = Play(drawn);
    for (size_t i = 0; i < drawn.size(); ++i) {
      sizes[i] = drawn[i];
      for (int b = 0; b < kBatches; ++b) best[i][b] = std::min(best[i][b], p[i][b]);
    }
  }
  auto mean = [&](size_t i) {
    double s = 0;
    for (double v : best[i]) s += v;
    return s / kBatches;
  };
  double worst = 0;
  int worstBatch = 0;
  size_t worstSize = 1;
  for (size_t i = 1; i + 1 < sizes.size(); ++i)
    for (int b = 0; b < kBatches; ++b)
      if (best[i][b] / best[0][b] > worst) {
        worst = best[i][b] / best[0][b];
        worstBatch = b;
        worstSize = i;
      }
  std::printf("mean frame: 540x960 %.2f ms", mean(0) * 1e3);
  for (size_t i = 1; i < sizes.size(); ++i)
    std::printf(", %dx%d %.2f ms (scene %dx%d)", sizes[i].w, sizes[i].h, mean(i) * 1e3, sizes[i].sceneW,
                sizes[i].sceneH);
  std::printf("\nworst batch: frames %d-%d at %dx%d, %.2f ms against %.2f ms\n", kFirst + worstBatch * kBatch,
              kFirst + worstBatch * kBatch + kBatch - 1, sizes[worstSize].w, sizes[worstSize].h,
              best[worstSize][worstBatch] * 1e3, best[0][worstBatch] * 1e3);
  std::printf("RATIO bench_window %.2f goal <= 1.3\n", worst);
  return 0;
}
