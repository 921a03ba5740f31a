// One road's paint refresh as a level start runs it: Paintable.Refresh on a road of the
// first level, the first brush stroke on it and the upload of the shown texture that
// follows (the texels gathered as the window's texture cache gathers them), against one
// 4 MiB memcpy measured in the same run. A refresh used to fault in 16 MiB and rasterize
// the island map; now the map is the mesh's and the textures hold no texel until painted.
// The map is made once, by the first refresh of a road of its mesh in a new scene (at the
// game's start): that refresh is timed too, in fresh scenes, best of several.
#include <chrono>

#include "GameScene.h"

namespace {

using namespace hue;

// The shown texture's pending regions, read out as an upload reads them.
void Upload(RenderTexture& t, std::vector<RectInt>& rects, std::vector<uint8_t>& staging) {
  t.TakeDirtyRects(rects);
  for (const RectInt& r : rects) {
    staging.resize(static_cast<size_t>(r.width) * r.height * 4);
    t.ReadPixels(r, staging.data());
    benchmark::DoNotOptimize(staging.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The first refresh of a scene: its road's island map is made.
  double first = 1e9;
  for (int i = 0; i < 5; ++i) {
    bench::GameScene fresh;
    Paintable* road = fresh.Roads().empty() ? nullptr : fresh.Roads().front();
    if (!road) bench::GameScene::Die("the first level has no road");
    const auto t0 = hue::bench::ThreadClock::now();
    road->Refresh();
    first = std::min(first, std::chrono::duration<double>(hue::bench::ThreadClock::now() - t0).count());
  }
  bench::GameScene scene;
  scene.Step(30);  // the level's own road refresh has run
  std::vector<Paintable*> roads = scene.Roads();
  if (roads.empty()) bench::GameScene::Die("the first level has no road");
  Paintable* road = roads.front();
  PaintManager* pm = PaintManager::instance.get();
  const Vec3 centre = road->transform().position();
  std::vector<RectInt> rects;
  std::vector<uint8_t> staging;
  long changed = 0;
  auto once = [&] {
    road->Refresh();
    pm->paint(road, centre, 1.5f, 0.5f, 1.0f, Color(0.1f, 0.45f, 0.95f, 1));
    Upload(*road->getExtend(), rects, staging);
    changed += road->getMask()->heldBytes() > 0;
  };
  double refresh = 1e9;
  for (int round = 0; round < 3; ++round) refresh = std::min(refresh, bench::SecondsPerCall(once));
  if (changed == 0) bench::GameScene::Die("the stroke painted nothing");
  const double copy = bench::MemcpySeconds();
  std::printf(
      "refresh + first stroke + upload %.3f ms, a scene's first refresh (its map made) %.3f ms, 4 MiB memcpy %.3f ms\n",
      refresh * 1e3, first * 1e3, copy * 1e3);
  std::printf("RATIO bench_refresh %.2f goal <= 10\n", refresh / copy);
  // Made within the start of the game, before the first puzzle frame: the start's budget.
  std::printf("RATIO bench_refresh_map_made %.2f goal <= 250\n", first / copy);
  return 0;
}
