// What the paint adds to a frame's world hash while the spray paints fresh road: the
// replays and the stored plays hash every frame (--frame-hashes), and the hash reads the
// roads' paint, tile by tile, keeping each tile's part until a stroke changes it. The
// game's scene on the long straight level at full spray power with a crowd, the pointer
// swept; the worst paint part of 600 frames' hashes against the mean frame of the same
// run: at worst about a frame (the whole hash's mean and worst are printed beside it).
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "GameScene.h"
#include "platform/base/Hasher.h"
#include "platform/core/WorldHash.h"

int main(int argc, char** argv) {
  using namespace hue;
  using Clock = hue::bench::ThreadClock;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::GameScene scene;
  scene.StartLongRun(12);
  auto seconds = [](Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); };
  // The paint's part of the hash: the surfaces' textures, read before the whole hash,
  // which then finds every tile's part kept.
  auto paintHash = [&] {
    Hasher h;
    for (Paintable* p : scene.Roads()) p->HashState(h);
    return h.value();
  };

  // The first hash reads every tile the roads hold; later ones only what strokes changed.
  auto t0 = Clock::now();
  uint64_t h = paintHash();
  const double first = seconds(t0);
  h ^= HashWorld(*scene.world);
  constexpr int kFrames = 600;
  double frames = 0, worstPaint = 0, whole = 0, worstWhole = 0;
  for (int i = 0; i < kFrames; ++i) {
    t0 = Clock::now();
    scene.Step();
    frames += seconds(t0);
    t0 = Clock::now();
    h ^= paintHash();
    worstPaint = std::max(worstPaint, seconds(t0));
    t0 = Clock::now();
    h ^= HashWorld(*scene.world);
    whole += seconds(t0);
    worstWhole = std::max(worstWhole, seconds(t0));
  }
  if (!Player::Main->isPlaying()) bench::GameScene::Die("the run ended during the measurement");
  const double frame = frames / kFrames;
  std::printf(
      "hash %016llx, %zu MB of paint held; paint part: first %.3f ms, worst later %.3f ms; "
      "whole hash: mean %.3f ms, worst %.3f ms; mean frame %.3f ms\n",
      static_cast<unsigned long long>(h), bench::PaintBytes(scene.Roads()) >> 20, first * 1e3, worstPaint * 1e3,
      whole / kFrames * 1e3, worstWhole * 1e3, frame * 1e3);
  std::printf("RATIO bench_world_hash %.2f goal <= 2\n", worstPaint / frame);
  return 0;
}
