// The window's frame on a large phone screen costs little more than on the small one:
// the game scene played by the bot and drawn off screen (Mesa's software renderer where
// there is no GPU) at 1080 x 2400 against 540 x 960, frames 300-599 of the same play
// (the run under way), the mean frame with GL finished. The large screen draws its 3D
// scene at about 0.8 megapixels and scales it up, the UI at full resolution; the same
// screen with the scene at full resolution is shown beside it. The sizes are played in
// turn, several times, each judged on its best play.
#include <benchmark/benchmark.h>

#include <algorithm>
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

constexpr int kFirst = 300, kLast = 599, kRounds = 3;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_window: %s\n", why.c_str());
  std::exit(1);
}

// The mean frame over kFirst..kLast of the bot's play at this size.
double MeanFrame(int width, int height, float sceneMaxPixels, int& sceneW, int& sceneH) {
  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingAppServices app;
  NoHaptics haptics;
  GameBoot game;
  BootOptions boot;
  boot.width = width;
  boot.height = height;
  if (Status s = game.Load(boot, {&store, &analytics, &app, &haptics}); !s) Die(s.error().message);
  World& world = game.world();
  GameLoop loop(world, &game.library().source());
  WindowSettings window;
  window.width = width;
  window.height = height;
  window.offscreen = true;
  window.vsync = false;
  window.sceneMaxPixels = sceneMaxPixels;
  if (Status opened = loop.Open(window); !opened) Die("no window: " + opened.error().message);
  if (Status s = game.Start(); !s) Die(s.error().message);
  Bot bot;
  std::vector<FrameTiming> timings;
  for (int f = 0; f <= kLast; ++f) {
    if (f == kFirst) loop.MeasureFrames(&timings);
    bot.Act(world);
    if (!loop.Frame(GameLoop::kFixedDt)) Die("the game stopped at frame " + std::to_string(f));
  }
  loop.MeasureFrames(nullptr);
  if (timings.empty()) Die("no frame was measured");
  double sum = 0;
  for (const FrameTiming& t : timings) sum += t.total();
  sceneW = loop.sceneWidth();
  sceneH = loop.sceneHeight();
  return sum / static_cast<double>(timings.size());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  double small = 1e9, large = 1e9, full = 1e9;
  int sw = 0, sh = 0, lw = 0, lh = 0, fw = 0, fh = 0;
  for (int round = 0; round < kRounds; ++round) {
    small = std::min(small, MeanFrame(540, 960, 0.8e6f, sw, sh));
    large = std::min(large, MeanFrame(1080, 2400, 0.8e6f, lw, lh));
    full = std::min(full, MeanFrame(1080, 2400, 0, fw, fh));
  }
  std::printf(
      "mean frame: 540x960 %.2f ms (scene %dx%d), 1080x2400 %.2f ms (scene %dx%d), 1080x2400 with the scene "
      "at full resolution %.2f ms\n",
      small * 1e3, sw, sh, large * 1e3, lw, lh, full * 1e3);
  std::printf("RATIO bench_window %.2f goal <= 1.3\n", large / small);
  return 0;
}
