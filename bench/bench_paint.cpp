// One spray brush stroke on a road piece with the game's paint textures, as the paint
// manager does it (brush and island extension confined to the texels the brush can
// reach), against the same stroke done as full-texture passes. A full-pass stroke costs
// more than a whole 60 Hz frame on the CPU device, and strokes come several a frame
// (spray hits, figure and bucket splashes), so the local stroke has to be a small part
// of it. The trail runs the length of a 0.5-thick piece: the brush reaches through to
// the underside and, near the piece's ends, over the end faces, whose texels are
// stretched tall in UV; those are real paint texels, so the ratio sits near 10 rather
// than at the texture's size over the brush's (8 to 14 measured on a loaded machine). The goal,
// at most a fifth of the full passes, keeps a margin below that.
// Also reports heap allocations per stroke in steady state (there should be none), and
// a stroke on a road painted all over against the same stroke on a fresh road: a stroke
// costs what it touches, not what the road holds (each the best of many single strokes).
#include <benchmark/benchmark.h>

#define HUE_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/core/World.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"

namespace {

using namespace hue;

struct Road {
  World world;
  PaintManager* pm = nullptr;
  Paintable* road = nullptr;
  CommandBuffer full{"full passes"};
  float z = -2.5f;

  explicit Road(Vec3 scale = {4, 0.5f, 6}) {
    pm = world.CreateObject("PaintManager").AddComponent<PaintManager>();
    // A road piece as the scenes build them: the unit cube, scaled.
    SceneObject& o = world.CreateObject("RoadPiece");
    o.tag = "Ground";
    o.transform().SetPosition({0, -0.25f, 0});
    o.transform().SetLocalScale(scale);
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
    r->materials.push_back(std::make_shared<Material>("Road"));
    road = o.AddComponent<Paintable>();
    road->Refresh();
  }
  // The spray's next hit along its trail on the road's top, 0.5 from the last.
  Vec3 Next() {
    z = z > 2.5f ? -2.5f : z + 0.5f;
    return {0.4f, 0, z};
  }
  // A spray stroke at SprayPower 1.5: radius 0.75, hardness 0.4, strength 0.4.
  void Local() { pm->paint(road, Next(), 0.75f, 0.4f, 0.4f, Color(0.2f, 0.6f, 1, 1)); }
  // The same stroke with every pass over the whole texture.
  void Full() {
    const Vec3 p = Next();
    Material& paint = *pm->paintMaterial;
    paint.SetFloat(pm->prepareUVID, 0);
    paint.SetVector(pm->positionID, Vec4(p.x, p.y, p.z, 0));
    paint.SetFloat(pm->hardnessID, 0.4f);
    paint.SetFloat(pm->strengthID, 0.4f);
    paint.SetFloat(pm->radiusID, 0.75f);
    paint.SetTexture(pm->textureID, road->supportTexture);
    paint.SetColor(pm->colorID, Color(0.2f, 0.6f, 1, 1));
    pm->extendMaterial->SetFloat(pm->uvOffsetID, road->extendsIslandOffset);
    pm->extendMaterial->SetTexture(pm->uvIslandsID, road->uvIslandsRenderTexture);
    full.SetRenderTarget(road->getMask());
    full.DrawRenderer(road->getRenderer(), &paint);
    full.CopyTexture(road->getMask(), road->getSupport());
    full.Blit(road->getMask(), road->getExtend(), pm->extendMaterial.get());
    pm->device().Execute(full);
    full.Clear();
  }
};

void BM_LocalStroke(benchmark::State& state) {
  Road r;
  for (auto _ : state) r.Local();
}
BENCHMARK(BM_LocalStroke)->Unit(benchmark::kMicrosecond);

void BM_FullPassStroke(benchmark::State& state) {
  Road r;
  for (auto _ : state) r.Full();
}
BENCHMARK(BM_FullPassStroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  {
    Road r;
    for (int i = 0; i < 12; ++i) r.Local();  // warm: reused buffers reach their size
    const long before = hue::bench::allocations.load();
    for (int i = 0; i < 12; ++i) r.Local();
    std::printf("heap allocations per stroke: %.1f\n",
                static_cast<double>(hue::bench::allocations.load() - before) / 12);
    long brush = 0, extension = 0;
    for (const RectInt& b : r.pm->lastBrushRects()) brush += static_cast<long>(b.width) * b.height;
    for (const RectInt& e : r.pm->lastExtendRects()) extension += static_cast<long>(e.width) * e.height;
    std::printf("texels per stroke: brush %ld, extension %ld of %d, in %zu regions\n", brush, extension,
                Paintable::TEXTURE_SIZE * Paintable::TEXTURE_SIZE, r.pm->lastBrushRects().size());
    double local = 1e9, full = 1e9;
    for (int round = 0; round < 3; ++round) {
      local = std::min(local, hue::bench::SecondsPerCall([&] { r.Local(); }));
      full = std::min(full, hue::bench::SecondsPerCall([&] { r.Full(); }));
    }
    std::printf("stroke: local %.3f ms, full passes %.3f ms\n", local * 1e3, full * 1e3);
    std::printf("RATIO bench_paint %.1f goal >= 5\n", full / local);
  }  // the scene's one paint manager goes with its road

  // One stroke at one spot of a road piece of a shipped level's size, each timed alone
  // after `prepare`, best of many.
  Road game({6.5f, 0.5f, 70});
  const Vec3 spot{0.4f, 0, 0.5f};
  auto one = [&](auto&& prepare) {
    double best = 1e9;
    for (int i = 0; i < 300; ++i) {
      prepare();
      const auto t0 = hue::bench::ThreadClock::now();
      game.pm->paint(game.road, spot, 0.75f, 0.4f, 0.4f, Color(0.2f, 0.6f, 1, 1));
      best = std::min(best, std::chrono::duration<double>(hue::bench::ThreadClock::now() - t0).count());
    }
    return best;
  };
  const double fresh = one([&] { game.road->Refresh(); });
  for (float z = -35; z <= 35; z += 0.5f)
    for (float x = -3; x <= 3; x += 0.5f)
      game.pm->paint(game.road, {x, 0, z}, 0.75f, 0.4f, 0.4f, Color(1, 0.3f, 0.1f, 1));
  const double painted = one([] {});
  std::printf("one stroke: on a fresh road %.1f us, on a road painted all over (%.2f MiB of mask) %.1f us\n",
              fresh * 1e6, game.road->getMask()->heldBytes() / 1048576.0, painted * 1e6);
  std::printf("RATIO bench_paint_painted_road %.2f goal <= 1.2\n", painted / fresh);
  return 0;
}
