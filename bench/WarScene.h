#pragma once
// The castle war under way with the shipped figure and guard templates, for the war's
// benchmarks: the world step and the frame's draw list of the same war.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "crowd/Ally.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "player/Player.h"

namespace hue::bench {

// Square world units around each figure: the engagement spheres (radius 8) reach a few
// neighbours at both sizes, as on a real road, instead of the whole of a small field.
constexpr float kAreaPerFigure = 40;

// The war under way with the shipped figure and guard templates (every third a guard),
// on a square grid, everyone with stamina enough to fight for the whole measurement.
struct War {
  GameBoot boot;
  AssetLibrary& lib = boot.Content();
  std::unique_ptr<World> world = std::make_unique<World>();
  Player* player = nullptr;
  int renderers = 0;

  explicit War(int figures) {
    World& w = *world;
    w.assets = &lib;
    player = w.CreateObject("Runner").AddComponent<Player>();
    player->MoveSpeed = 6;
    w.CreateObject("Settings").AddComponent<GameManager>();
    w.BeginDeferredAwake();
    SceneObject& level = w.CreateObject("Level");
    level.AddComponent<LevelManager>();
    w.EndDeferredAwake({&level});

    auto figure = lib.LoadTemplate("objects/Figure");
    auto guard = lib.LoadTemplate("objects/Guard");
    if (!figure || !guard) {
      std::fprintf(stderr, "figure templates: %s\n", (!figure ? figure.error() : guard.error()).message.c_str());
      std::exit(1);
    }
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(figures))));
    const float spacing = std::sqrt(kAreaPerFigure);
    for (int i = 0; i < figures; ++i) {
      const bool isGuard = i % 3 == 0;
      auto o = Instantiate(w, isGuard ? **guard : **figure, nullptr);
      if (!o) {
        std::fprintf(stderr, "figure: %s\n", o.error().message.c_str());
        std::exit(1);
      }
      (*o)->transform().SetPosition(
          {(static_cast<float>(i % side) - side * 0.5f) * spacing, 0, static_cast<float>(i / side) * spacing});
      auto* a = (*o)->GetComponentInChildren<Ally>(true);
      a->AttackDamage = 1e6f;
      if (!isGuard) a->FollowPlayer();
    }
    w.Step(1.0f / 60);
    player->Attacking = true;
    player->StartCrowdWar();
    // Into the thick of it: runs, strikes and idles under way.
    for (int k = 0; k < 240; ++k) w.Step(1.0f / 60);
    renderers = static_cast<int>(w.FindObjectsOfType<Renderer>().size());
  }
};

// The two war sizes, each war made four times and timed on its batches by hand.
inline void WarSizes(benchmark::internal::Benchmark* b) {
  b->Arg(30)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60)->Repetitions(4);
}

// The sizes' wars are made anew and measured in turn, in a random order, so a busy
// spell of the machine lands on both alike; each is judged on its best batch.
inline void RunWarsInterleaved(int argc, char** argv) {
  // The whole run on the core it starts on: a thread moved between cores meets cold
  // caches, and a virtual machine's cores are not alike, which spread the same war's
  // cost between runs by half again, far more than its sizes differ by.
  const int core = sched_getcpu();
  if (core >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    (void)sched_setaffinity(0, sizeof one, &one);
  }
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

}  // namespace hue::bench
