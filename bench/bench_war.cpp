// The castle war costs what its figures cost: one world frame of the war with 300
// figures against one with 30, laid out at the same density (the same area per figure),
// in one run. Nothing is searched per frame, so the ratio stays near 10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "crowd/Ally.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "player/Player.h"

namespace {

using namespace hue;

// Square world units around each figure: the engagement spheres (radius 8) reach a few
// neighbours at both sizes, as on a real road, instead of the whole of a small field.
constexpr float kAreaPerFigure = 40;

// A war under way: guards (every third figure) spread among the crowd on a square grid,
// everyone with stamina enough to fight for the whole measurement.
struct War {
  std::unique_ptr<World> world = std::make_unique<World>();
  Player* player = nullptr;

  explicit War(int figures) {
    World& w = *world;
    player = w.CreateObject("Runner").AddComponent<Player>();
    player->MoveSpeed = 6;
    w.CreateObject("Settings").AddComponent<GameManager>();
    w.BeginDeferredAwake();
    SceneObject& level = w.CreateObject("Level");
    level.AddComponent<LevelManager>();
    w.EndDeferredAwake({&level});

    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(figures))));
    const float spacing = std::sqrt(kAreaPerFigure);
    for (int i = 0; i < figures; ++i) {
      const int cell = i;
      const bool guard = i % 3 == 0;
      const Vec3 at{(static_cast<float>(cell % side) - side * 0.5f) * spacing, 0,
                    static_cast<float>(cell / side) * spacing};
      w.BeginDeferredAwake();
      SceneObject& o = w.CreateObject("Figure");
      o.tag = "Ally";
      o.transform().SetPosition(at);
      auto* a = o.AddComponent<Ally>();
      a->Type = guard ? AllyType::Enemy : AllyType::Normal;
      a->GuardingCastle = guard;
      a->AttackDamage = 1e6f;
      a->Anim = o.AddComponent<Animator>();
      a->Skin = o.AddComponent<MeshRenderer>();
      auto* c = o.AddComponent<CapsuleCollider>();
      c->isTrigger = true;
      c->center = {0, 0.9f, 0};
      c->radius = 0.45f;
      c->height = 1.8f;
      w.EndDeferredAwake({&o});
      if (!a->GuardingCastle) a->FollowPlayer();
    }
    w.Step(1.0f / 60);
    player->Attacking = true;
    player->StartCrowdWar();
    // Into the thick of it: the approach is over and the strikes are on.
    for (int k = 0; k < 240; ++k) w.Step(1.0f / 60);
  }
};

std::map<int, double> g_frame;

void BM_WarFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  War war(n);
  World& w = *war.world;
  double best = 1e9;
  for (auto _ : state) {
    double s = bench::BatchSecondsPerCall([&] { w.Step(1.0f / 60); }, 20);
    best = std::min(best, s);
    state.SetIterationTime(s);
  }
  g_frame[n] = best;
  state.counters["crowd"] = static_cast<double>(war.player->Allys.size());
  state.counters["guards"] = static_cast<double>(LevelManager::Instance->Guards.size());
  state.counters["contacts"] = static_cast<double>(w.System<Physics>().contactCount());
}
BENCHMARK(BM_WarFrame)->Arg(30)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double small = g_frame[30], large = g_frame[300];
  std::printf("RATIO bench_war %.2f goal <= 12\n", small > 0 ? large / small : 0.0);
  return 0;
}
