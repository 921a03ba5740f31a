// What the window sends to the GPU for a trail of spray strokes over fresh road: after
// each stroke (one a frame, the worst case) the front end copies the regions of the shown
// paint texture marked changed. Measured against the bytes of shown texels whose value
// really changed, on a level's road piece (the unit cube, scaled): the brush reaches the
// road's top and, through the thin piece, its underside, which lie far apart in the
// texture. One bounding rectangle per texture spans both; a short list of regions
// sends each on its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "painting/SprayPaint.h"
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

  Road() {
    pm = world.CreateObject("PaintManager").AddComponent<PaintManager>();
    // The first level's road piece.
    SceneObject& o = world.CreateObject("Road_0");
    o.tag = "Ground";
    o.transform().SetPosition({0, -0.25f, 29});
    o.transform().SetLocalScale({6.5f, 0.5f, 70});
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
    r->materials.push_back(std::make_shared<Material>("Road"));
    road = o.AddComponent<Paintable>();
    road->Refresh();
    road->getExtend()->TakeDirtyRect();  // the first upload sends the new texture whole
  }
};

struct Totals {
  int64_t marked = 0;       // bytes in the regions marked for upload
  int64_t boundingBox = 0;  // bytes one rectangle around them would have sent
  int64_t changed = 0;      // bytes of texels whose value changed
  int strokes = 0;
};

// The trail: a spray sweeping side to side as the runner runs, strokes 0.6 apart, at
// the powers of play (brush radius 0.5 and 1).
Totals Trail(Road& r, float radius) {
  Totals t;
  RenderTexture& shown = *r.road->getExtend();
  const size_t bytes = static_cast<size_t>(shown.width()) * shown.height() * 4;
  std::vector<uint8_t> before(bytes);
  std::vector<RectInt> rects;
  const Color colour(0.55f, 0.25f, 0.85f, 1);
  for (int i = 0; i < 80; ++i) {
    const float z = 2 + 0.6f * static_cast<float>(i);
    const float x = 1.5f * std::sin(static_cast<float>(i) * 0.35f);
    std::memcpy(before.data(), shown.data(), bytes);
    r.pm->paint(r.road, {x, 0, z}, radius, SprayPaint::kHardness, SprayPaint::kStrength, colour);
    t.boundingBox += static_cast<int64_t>(shown.dirtyRect().width) * shown.dirtyRect().height * 4;
    shown.TakeDirtyRects(rects);
    for (const RectInt& q : rects) t.marked += static_cast<int64_t>(q.width) * q.height * 4;
    const uint8_t* now = shown.data();
    for (size_t k = 0; k < bytes; k += 4)
      if (std::memcmp(now + k, before.data() + k, 4) != 0) t.changed += 4;
    ++t.strokes;
  }
  return t;
}

void BM_StrokeAndTakeRegions(benchmark::State& state) {
  Road r;
  std::vector<RectInt> rects;
  float z = 2;
  for (auto _ : state) {
    r.pm->paint(r.road, {0.4f, 0, z}, 0.75f, 0.4f, 0.4f, Color(0.2f, 0.6f, 1, 1));
    r.road->getExtend()->TakeDirtyRects(rects);
    benchmark::DoNotOptimize(rects.data());
    z = z > 50 ? 2 : z + 0.6f;
  }
}
BENCHMARK(BM_StrokeAndTakeRegions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  int64_t marked = 0, changed = 0;
  for (float radius : {SprayPaint::BrushRadius(0.3f), SprayPaint::BrushRadius(2)}) {
    Road r;
    const Totals t = Trail(r, radius);
    std::printf("radius %.2f: %d strokes, %.0f changed texels a stroke; marked %.2fx, one bounding box %.2fx\n", radius,
                t.strokes, static_cast<double>(t.changed) / 4 / t.strokes,
                static_cast<double>(t.marked) / static_cast<double>(t.changed),
                static_cast<double>(t.boundingBox) / static_cast<double>(t.changed));
    marked += t.marked;
    changed += t.changed;
  }
  std::printf("RATIO bench_stroke_upload %.2f goal <= 4\n",
              static_cast<double>(marked) / static_cast<double>(changed > 0 ? changed : 1));
  return 0;
}
