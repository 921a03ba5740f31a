// The frame's draw list costs what its figures cost: gathering the renderers, their world
// matrices, programs and the transparent sort for the castle war of 300 shipped figures
// against 30, at the same density, in one run (the GL calls are not part of it). Each
// world matrix is composed once per frame, so the ratio stays near 10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "BenchSupport.h"
#include "crowd/Ally.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "frontend/gl/DrawList.h"
#include "game/Boot.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "player/Player.h"

namespace {

using namespace hue;

// As in the war frame's bench: the same area around each figure at both sizes.
constexpr float kAreaPerFigure = 40;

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

std::map<int, double> g_build;

void BM_WarDrawList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  War war(n);
  World& w = *war.world;
  FilePrograms programs(war.lib.source());
  DrawList list;
  const Vec3 eye{0, 12, -14};
  double best = 1e9;
  for (auto _ : state) {
    w.Step(1.0f / 60);  // the poses move on between batches, untimed
    double s = bench::BatchSecondsPerCall(
        [&] {
          list.BeginFrame();
          list.Build(w, ~0u, eye, programs);
          benchmark::DoNotOptimize(list.opaque().data());
        },
        20);
    best = std::min(best, s);
    state.SetIterationTime(s);
  }
  g_build[n] = best;
  state.counters["renderers"] = war.renderers;
  state.counters["opaque"] = static_cast<double>(list.opaque().size());
  state.counters["transparent"] = static_cast<double>(list.transparent().size());
}
BENCHMARK(BM_WarDrawList)->Arg(30)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double small = g_build[30], large = g_build[300];
  std::printf("RATIO war_draw %.2f goal <= 12\n", small > 0 ? large / small : 0.0);
  return 0;
}
