// Trigger contacts scale close to N log N: N moving trigger spheres among N static
// boxes at a fixed density, one physics step timed at two sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace {

using namespace hue;

// Goes on each moving sphere to tally its trigger callbacks. Enter, stay and exit count alike, so
// the sum reflects callback traffic and not the number of distinct contacts.
class Counter : public Component {
 public:
  int events = 0;
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerStay(Collider&) override { ++events; }
  void OnTriggerExit(Collider&) override { ++events; }
};

// Best mean step time in seconds, keyed by object count; the benchmark fills it and main reads it
// for the ratio.
std::map<int, double> g_stepSeconds;

void BM_TriggerStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  // The fixed seed repeats the same layout whenever a size is set up again, so repeated calls time
  // the same scene.
  std::mt19937 rng(42);
  // Three units of room per object in each direction keeps the density fixed.
  const float side = std::sqrt(static_cast<float>(n)) * 3.0f;
  std::uniform_real_distribution<float> pos(0, side);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < n; ++i) {
    SceneObject& o = world.CreateObject("box");
    o.transform().SetPosition({pos(rng), 0, pos(rng)});
    o.transform().SetRotation(Quat::Euler({0, unit(rng) * 90, 0}));
    o.AddComponent<BoxCollider>()->size = {1 + unit(rng), 1, 1 + unit(rng)};
  }
  struct Mover {
    Transform* t;
    Vec3 anchor;
    float phase;
  };
  std::vector<Mover> movers;
  std::vector<Counter*> counters;
  for (int i = 0; i < n; ++i) {
    SceneObject& o = world.CreateObject("spray");
    Vec3 a{pos(rng), 0, pos(rng)};
    o.transform().SetPosition(a);
    auto* s = o.AddComponent<SphereCollider>();
    s->radius = 0.5f;
    s->isTrigger = true;
    o.AddComponent<Rigidbody>();
    counters.push_back(o.AddComponent<Counter>());
    movers.push_back({&o.transform(), a, unit(rng) * 6.283f});
  }
  Physics& physics = world.System<Physics>();
  // This step is left out of the timing, because it is the first to meet all the new colliders at
  // once.
  physics.Step();
  int frame = 0;
  // Judged on the best batch of ten steps: what the code costs when the machine lets it.
  double batch = 0, best = 1e9;
  for (auto _ : state) {
    ++frame;
    for (Mover& m : movers) {
      // Each sphere circles its anchor at radius 1.5, moving 0.05 radians or about 0.075 units a
      // step, so it stays near its place and the density holds. The random phase keeps the spheres
      // from moving in unison.
      float a = m.phase + static_cast<float>(frame) * 0.05f;
      m.t->SetPosition(m.anchor + Vec3{std::cos(a) * 1.5f, 0, std::sin(a) * 1.5f});
    }
    auto t0 = hue::bench::ThreadClock::now();
    physics.Step();
    double s = std::chrono::duration<double>(hue::bench::ThreadClock::now() - t0).count();
    batch += s;
    // Only full groups of ten count towards best; a shorter group at the end is dropped.
    if (frame % 10 == 0) {
      best = std::min(best, batch / 10);
      batch = 0;
    }
    state.SetIterationTime(s);
  }
  long events = 0;
  for (Counter* c : counters) events += c->events;
  state.counters["contacts"] = static_cast<double>(physics.contactCount());
  state.counters["events/step"] = static_cast<double>(events) / static_cast<double>(frame);
  g_stepSeconds[n] = best;
}
BENCHMARK(BM_TriggerStep)->Arg(256)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double small = g_stepSeconds[256], large = g_stepSeconds[4096];
  // From 256 to 4096 is 16 times the objects. N log N predicts 16 * 12 / 8 = 24, while quadratic
  // growth would give 256, so a goal of 40 tells them apart.
  double ratio = small > 0 ? large / small : 0;
  std::printf("RATIO bench_triggers %.1f goal <= 40\n", ratio);
  return 0;
}
