// The texel memory of the paint textures, by the texture store's own count: the first
// level's roads unpainted, then after a fixed spraying run that strokes every road end to
// end along its middle, each against the same roads fully allocated (4 x 4 MiB each).
// The tiles the store keeps for reuse (the pool the paint manager reserves) are memory
// the game holds too: they are counted. That reserve (16 MiB) is what a phone pays for
// paint from the first level on: the whole game's bot play holds up to about 19 MiB of
// painted tiles at once, so a smaller reserve would only move the allocations into the
// frames of a run. On the first level's one road it comes to that road fully allocated;
// the claims are that the level holds little beyond the reserve before a stroke, and that
// the run's strokes take their tiles from it rather than adding to it.
#include "GameScene.h"

#include "platform/render/MeshRenderer.h"

int main(int argc, char** argv) {
  using namespace hue;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::GameScene scene;
  scene.Step(30);  // the level's road refresh has run
  std::vector<Paintable*> roads = scene.Roads();
  if (roads.empty()) bench::GameScene::Die("the first level has no road");
  const double full =
      static_cast<double>(roads.size()) * 4 * (size_t{Paintable::TEXTURE_SIZE} * Paintable::TEXTURE_SIZE * 4);
  auto held = [] { return RenderTexture::TotalHeldBytes() + RenderTexture::PooledBytes(); };
  const size_t unpainted = held();

  // The run: strokes a metre apart along each road's long axis, the game's brush.
  PaintManager* pm = PaintManager::instance.get();
  int strokes = 0;
  for (Paintable* p : roads) {
    const Transform& t = p->transform();
    const Vec3 s = t.lossyScale();
    const bool alongZ = s.z >= s.x;
    const float length = alongZ ? s.z : s.x;
    for (float d = -length / 2; d <= length / 2; d += 1.0f, ++strokes) {
      const Vec3 at = t.position() + (alongZ ? Vec3(0, s.y / 2, d) : Vec3(d, s.y / 2, 0));
      pm->paint(p, at, 1.5f, 0.5f, 1.0f, Color(0.95f, 0.35f, 0.1f, 1));
    }
  }
  const size_t after = held();
  std::printf(
      "%zu roads, %d strokes: unpainted %.2f MiB, after the run %.2f MiB (of which pooled %.2f MiB), fully allocated "
      "%.0f MiB\n",
      roads.size(), strokes, unpainted / 1048576.0, after / 1048576.0, RenderTexture::PooledBytes() / 1048576.0,
      full / 1048576.0);
  std::printf("RATIO paint_memory_unpainted %.3f goal <= 1.05\n", static_cast<double>(unpainted) / full);
  std::printf("RATIO paint_memory_after_run %.3f goal <= 1.05\n", static_cast<double>(after) / full);
  return 0;
}
