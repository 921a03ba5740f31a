// One world frame of the real game while the runner sprays fresh road: the game's scene
// on a long straight level, the run started at full spray power, the pointer swept from
// side to side so the spray keeps landing on unpainted road (particles, their collisions,
// brush strokes, the hit volumes and their triggers). The mean over 600 frames, against
// one 4 MiB memcpy measured in the same run: a frame should cost no more than copying a
// few megabytes, so it fits many times in a 60 Hz frame on a phone. The run fails if it
// ends during the measurement or the spray changes no texel of the road.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "GameScene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/render/RenderTexture.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "player/Player.h"

namespace {

using namespace hue;

using bench::kDt;
using bench::kHeight;
using bench::kLongRoad;
using bench::kWidth;
constexpr int kFrames = 600;

// The road's paint masks, texel bytes end to end.
std::vector<uint8_t> Masks(World& world) {
  std::vector<uint8_t> all;
  for (Paintable* p : world.FindObjectsOfType<Paintable>()) {
    const RenderTexture* mask = p->getMask();
    if (!mask || !mask->IsCreated()) continue;
    const std::vector<uint8_t> texels = mask->Pixels();
    all.insert(all.end(), texels.begin(), texels.end());
  }
  return all;
}

long ChangedTexels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  long n = 0;
  for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4) n += std::memcmp(&a[i], &b[i], 4) != 0;
  return n;
}

struct SprayRun {
  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingAppServices app;
  GameBoot boot;
  AssetLibrary& lib = boot.Content();
  World* world = nullptr;
  LevelManager* level = nullptr;
  int frame = 0;

  bool Start(std::string& err) {
    auto Fail = [&err](const Error& e) {
      err = e.message;
      return false;
    };
    BootOptions o;
    o.seed = WorldConfig{}.seed;
    o.width = kWidth;
    o.height = kHeight;
    if (Status loaded = boot.Load(o, {&store, &analytics, &app}); !loaded) return Fail(loaded.error());
    world = &boot.world();
    if (Status started = boot.Start(); !started) return Fail(started.error());
    auto road = std::make_shared<Template>("bench/LongRoad");
    if (Status parsed = road->Parse(std::string(kLongRoad), lib); !parsed) return Fail(parsed.error());
    level = LevelManager::Instance;
    level->DebugLevel = road;
    level->Restart(false);
    Step(10);
    level->StartGame();
    Player::Main->SprayPower = 2;  // the heaviest spray a puzzle can give
    Step(2);
    world->input.PressPointer(Pointer());
    Step(60);  // the spray reaches the road
    if (!Player::Main->isPlaying()) {
      err = "the run did not start";
      return false;
    }
    return true;
  }
  // The sweep: across most of the reach and back every two seconds, at a fixed distance.
  Vec2 Pointer() const {
    float t = static_cast<float>(frame) * kDt;
    return {kWidth * (0.5f + 0.35f * std::sin(t * 3.14159265f)), kHeight * 0.5f};
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i, ++frame) {
      world->input.MovePointer(Pointer());
      world->Step(kDt);
    }
  }
};

void BM_Memcpy4MiB(benchmark::State& state) {
  std::vector<char> a(4 << 20, 1), b(4 << 20);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy4MiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  SprayRun run;
  std::string err;
  if (!run.Start(err)) {
    std::fprintf(stderr, "bench_spray_frame: %s\n", err.c_str());
    return 1;
  }
  std::vector<char> a(4 << 20, 1), b(4 << 20);
  double copy = 1e9;
  for (int round = 0; round < 3; ++round)
    copy = std::min(copy, hue::bench::SecondsPerCall([&] {
                      std::memcpy(b.data(), a.data(), a.size());
                      benchmark::DoNotOptimize(b.data());
                      benchmark::ClobberMemory();
                    }));

  using Clock = hue::bench::ThreadClock;
  const float z0 = Player::Main->transform().position().z;
  const FrameProfile before = run.world->profile();
  const std::vector<uint8_t> masksBefore = Masks(*run.world);
  auto t0 = Clock::now();
  run.Step(kFrames);
  const double frame = std::chrono::duration<double>(Clock::now() - t0).count() / kFrames;
  const float z1 = Player::Main->transform().position().z;
  const long painted = ChangedTexels(masksBefore, Masks(*run.world));
  if (painted <= 0) {
    std::fprintf(stderr, "bench_spray_frame: the spray painted nothing\n");
    return 1;
  }
  if (!Player::Main->isPlaying() || run.level->LevelEnded) {
    std::fprintf(stderr, "bench_spray_frame: the run ended during the measurement\n");
    return 1;
  }
  const FrameProfile& prof = run.world->profile();
  std::printf("runner from z %.1f to %.1f, %ld texels painted; per frame:", z0, z1, painted);
  for (int i = 0; i < static_cast<int>(Phase::Count); ++i) {
    const size_t k = static_cast<size_t>(i);
    std::printf(" %s %.0fus", PhaseName(static_cast<Phase>(i)), (prof.seconds[k] - before.seconds[k]) * 1e6 / kFrames);
  }
  std::printf("\nframe %.3f ms, 4 MiB memcpy %.3f ms\n", frame * 1e3, copy * 1e3);
  std::printf("RATIO bench_spray_frame %.2f goal <= 3\n", frame / copy);
  return 0;
}
