// Ray queries through the broadphase against testing every collider: 2,000
// colliders along a 200-unit road, the game's kinds of rays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "support/GameLayers.h"

namespace {

using namespace hue;

constexpr int kColliders = 2000;
constexpr float kRoadLength = 200;

struct Query {
  Vec3 origin, direction;
  float length;
  uint32_t mask;
};

// Member order matters: queries point at nothing in the world, but the colliders must be in place
// and stepped before any of them is cast.
struct Road {
  World world;
  std::vector<Query> queries;

  Road() {
    // The fixed seed gives each run of a build the same road and rays, so the order of the draws
    // below is part of the workload.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> along(0, kRoadLength), across(-4.5f, 4.5f), unit(0, 1);
    // Road pieces on "Grounds", 10 long, with gaps of water between some.
    int made = 0;
    // Gaps count too: made runs from 0 to 19, pieces 6 and 13 are left out (z 60 to 70 and 130 to
    // 140), and the figures start at 20.
    for (float z = 0; z < kRoadLength; z += 10, ++made) {
      if (made % 7 == 6) continue;
      SceneObject& o = world.CreateObject("road");
      o.layer = GameLayers::kGrounds;
      o.transform().SetPosition({0, -0.5f, z + 5});
      o.AddComponent<BoxCollider>()->size = {10, 1, 10};
    }
    // Figures (capsules with trigger spheres), obstacles (boxes) and gates.
    while (made < kColliders) {
      SceneObject& o = world.CreateObject("thing");
      o.transform().SetPosition({across(rng), 1, along(rng)});
      o.transform().SetRotation(Quat::Euler({0, unit(rng) * 360, 0}));
      switch (made % 4) {
        case 0:
        case 1:
          o.AddComponent<CapsuleCollider>()->height = 2;
          break;
        case 2: {
          auto* s = o.AddComponent<SphereCollider>();
          s->radius = 1.5f;
          s->isTrigger = true;
          break;
        }
        default:
          o.layer = GameLayers::kPipePart;
          o.AddComponent<BoxCollider>()->size = {1 + unit(rng), 1 + unit(rng), 1 + unit(rng)};
          break;
      }
      ++made;
    }
    // Steps once after the last collider is placed; nothing moves afterwards, so both benchmarks
    // query the same state.
    world.System<Physics>().Step();
    const uint32_t grounds = Layers::Bit(GameLayers::kGrounds);
    for (int i = 0; i < 1000; ++i) {
      Vec3 at{across(rng), 1, along(rng)};
      switch (i % 4) {
        case 0:  // the runner's ground check
          // Starts at y 0.25 with the road's top at y 0, so it hits after 0.25 over a piece and
          // misses over a gap.
          queries.push_back({at + Vec3{0, -0.75f, 0}, {0, -1, 0}, 3, grounds});
          break;
        case 1:  // a splash ray
          queries.push_back({at, {0, -1, 0}, 5, grounds});
          break;
        case 2: {  // a pointer ray from the camera behind and above, against all layers
          Vec3 cam{0, 12, at.z - 15};
          // The direction is not unit length: it drops 11 and runs 15 forward, so it is at least
          // 18.6 long.
          queries.push_back({cam, at - cam, 100, Layers::kAll});
          break;
        }
        default:  // the camera's collision ray back towards its placement
          queries.push_back({at, {0, 0.6f, -1}, 12, Layers::kAll});
          break;
      }
    }
  }
};

// Built on the first call and shared, so both variants cast the same rays and the building stays
// out of the timed spans.
Road& TheRoad() {
  static Road road;
  return road;
}

double g_tree = 0, g_brute = 0;
// The unequal start values make the counts disagree if a filter skips both benchmarks, which gives
// a ratio of 0.
int g_hitsTree = -1, g_hitsBrute = -2;

template <bool kBrute>
void BM_Rays(benchmark::State& state) {
  Road& road = TheRoad();
  Physics& physics = road.world.System<Physics>();
  double total = 0;
  int hits = 0;
  for (auto _ : state) {
    // Reset for each batch, so the count covers 1,000 rays however many iterations run.
    hits = 0;
    auto t0 = hue::bench::ThreadClock::now();
    for (const Query& q : road.queries) {
      RaycastHit hit;
      bool h = kBrute ? physics.RaycastBruteForce(q.origin, q.direction, q.length, q.mask, hit)
                      : physics.Raycast(q.origin, q.direction, q.length, q.mask, hit);
      hits += h;
    }
    double s = std::chrono::duration<double>(hue::bench::ThreadClock::now() - t0).count();
    total += s;
    state.SetIterationTime(s);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  // The library may call this function several times with growing iteration counts; the last
  // call's mean is the one kept.
  double perBatch = total / static_cast<double>(state.iterations());
  (kBrute ? g_brute : g_tree) = perBatch;
  (kBrute ? g_hitsBrute : g_hitsTree) = hits;
}
BENCHMARK_TEMPLATE(BM_Rays, false)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_Rays, true)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_hitsTree != g_hitsBrute)
    std::printf("broadphase and brute force disagree: %d vs %d hits\n", g_hitsTree, g_hitsBrute);
  // Differing hit counts give 0, which misses the goal, as a speedup with other answers means
  // nothing. With equal counts, 2,000 us against 50 us gives 40.
  double ratio = g_tree > 0 && g_hitsTree == g_hitsBrute ? g_brute / g_tree : 0;
  std::printf("RATIO bench_raycast %.1f goal >= 20\n", ratio);
  return 0;
}
