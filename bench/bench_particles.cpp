// Colliding particles over a road of 20 pieces: every live particle casts its step
// against the road each frame, and one that lands is replaced by a fresh one, so the
// count holds. 8,000 live particles may cost at most 5x what 2,000 cost (linear: 4x),
// one world frame each, measured in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "game/GameTypes.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"

namespace {

using namespace hue;

constexpr int kPieces = 20;
constexpr float kPieceLength = 7;

struct Shower {
  std::unique_ptr<World> world;
  std::vector<ParticleEmitter*> emitters;

  explicit Shower(int particles) {
    WorldConfig c;
    c.seed = 99;
    world = std::make_unique<World>(c);
    for (int i = 0; i < kPieces; ++i) {
      SceneObject& road = world->CreateObject("Road_" + std::to_string(i));
      road.transform().SetPosition({0, -0.25f, static_cast<float>(i) * kPieceLength});
      road.transform().SetLocalScale({6.5f, 0.5f, kPieceLength});
      road.AddComponent<BoxCollider>();
      SceneObject& spray = world->CreateObject("Spray_" + std::to_string(i));
      spray.transform().SetPosition({0, 6, static_cast<float>(i) * kPieceLength});
      auto* e = spray.AddComponent<ParticleEmitter>();
      e->maxParticles = particles / kPieces;
      e->rateOverTime = 1e6f;  // refills to the cap every frame
      e->startLifetime = MinMax(100.0f);
      e->startSpeed = MinMax(1.0f);
      e->shapeRadius = 3;
      e->gravityModifier = 0.05f;  // a slow fall: most particles are in the air
      e->collides = true;
      emitters.push_back(e);
    }
  }
  int live() const {
    int n = 0;
    for (const ParticleEmitter* e : emitters) n += e->particleCount();
    return n;
  }
  void Settle() {
    for (int i = 0; i < 60; ++i) world->Step(1.0f / 60.0f);
  }
  // The mean frame of one short batch.
  double BatchSeconds() {
    using Clock = hue::bench::ThreadClock;
    auto t0 = Clock::now();
    for (int i = 0; i < 30; ++i) world->Step(1.0f / 60.0f);
    return std::chrono::duration<double>(Clock::now() - t0).count() / 30;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  RegisterGameTypes();
  Shower small(2000), large(8000);
  small.Settle();
  large.Settle();
  // Batches of the two taken in turn, each judged on its best: a busy spell of the
  // machine lands on both sizes alike, and the best batch is what the code costs.
  double a = 1e9, b = 1e9;
  for (int round = 0; round < 12; ++round) {
    a = std::min(a, small.BatchSeconds());
    b = std::min(b, large.BatchSeconds());
  }
  std::printf("%d live particles %.3f ms a frame, %d live %.3f ms\n", small.live(), a * 1e3, large.live(), b * 1e3);
  if (small.live() < 1900 || large.live() < 7600) {
    std::fprintf(stderr, "bench_particles: the showers did not hold their count\n");
    return 1;
  }
  std::printf("RATIO bench_particles %.2f goal <= 5\n", b / a);
  return 0;
}
