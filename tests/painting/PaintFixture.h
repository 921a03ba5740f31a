#pragma once
// A headless world with the scene's paint manager and road surfaces to paint on.
#include <gtest/gtest.h>

#include <memory>

#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "testing/TestWorld.h"

namespace hue::test {

class PaintFixture : public ::testing::Test {
 public:
  static constexpr int N = Paintable::TEXTURE_SIZE;

  // A surface with its own mesh and the given shared material; its textures come on
  // the next frame (its first), or at once with `refreshNow`.
  Paintable* Surface(Mesh mesh, Vec3 position = {}, std::shared_ptr<Material> material = nullptr,
                     bool refreshNow = true, const char* name = "road") {
    SceneObject& o = w->CreateObject(name);
    o.tag = "Ground";
    o.transform().SetPosition(position);
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(std::move(mesh));
    r->materials.push_back(material ? material : roadMaterial);
    auto* p = o.AddComponent<Paintable>();
    if (refreshNow) p->Refresh();
    return p;
  }
  // The game's road piece shape: a flat 4 x 20 plane (u along +x, v along +z).
  Paintable* Road(Vec3 position = {}, bool refreshNow = true) {
    return Surface(MeshBuilder::Plane({4, 20}, 1, 10), position, nullptr, refreshNow);
  }
  // World position of a texel centre of Road() at `origin`.
  static Vec3 RoadTexel(int x, int y, Vec3 origin = {}) {
    return origin + Vec3(-2 + 4 * (x + 0.5f) / N, 0, -10 + 20 * (y + 0.5f) / N);
  }
  // The texel of Road() at `origin` that holds world point p.
  static void RoadTexelAt(Vec3 p, int& x, int& y, Vec3 origin = {}) {
    x = static_cast<int>((p.x - origin.x + 2) / 4 * N);
    y = static_cast<int>((p.z - origin.z + 10) / 20 * N);
  }
  static int CountPainted(const RenderTexture& t) {
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) n += t.Texel(x, y)[3] > 0;
    return n;
  }
  PaintManager& pm() { return *manager; }

  TestWorld w;
  PaintManager* manager = w->CreateObject("PaintManager").AddComponent<PaintManager>();
  std::shared_ptr<Material> roadMaterial = std::make_shared<Material>("Road");
};

}  // namespace hue::test
