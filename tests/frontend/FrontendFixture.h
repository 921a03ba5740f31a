#pragma once
// A world drawn off screen in a small window: SDL's offscreen driver (EGL with
// Mesa's software GL) where no display is set, so these tests need no X server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/sdl/GameLoop.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "testing/Near.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {

class FrontendTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 120, kHeight = 200;
  static constexpr Color kSky{0.2f, 0.4f, 0.6f};

  void SetUp() override {
    loop = std::make_unique<GameLoop>(*tw, &source);
    WindowSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.offscreen = true;
    ASSERT_TRUE(test::Ok(loop->Open(s)));
  }

  Screenshot Shoot(int frames = 1) { return test::Must(loop->Capture(frames, TestWorld::kDt)); }

  Camera& AddCamera(Vec3 position, Vec3 euler, const char* tag = "MainCamera") {
    SceneObject& o = tw->CreateObject("Camera");
    o.tag = tag;
    o.transform().SetPosition(position);
    o.transform().SetRotation(Quat::Euler(euler));
    auto* c = o.AddComponent<Camera>();
    c->clearColor = kSky;
    return *c;
  }

  static std::shared_ptr<Material> Colored(const char* shader, Color c) {
    auto m = std::make_shared<Material>(shader);
    m->SetColor("_BaseColor", c);
    return m;
  }

  MeshRenderer& AddBox(Vec3 position, Vec3 scale, std::shared_ptr<Material> material, int layer = 0) {
    SceneObject& o = tw->CreateObject("Box");
    o.layer = layer;
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = cube;
    if (material) r->materials.push_back(std::move(material));
    return *r;
  }

  // The pixel a world point lands on, seen by the camera.
  static Color PixelAt(const Screenshot& shot, const Camera& cam, Vec3 world) {
    Vec3 s = cam.WorldToScreenPoint(world);
    return shot.At(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  TestWorld tw;
  AssetSource source = AssetSource::Embedded(EmbeddedFiles());
  std::shared_ptr<Mesh> cube = [] {
    auto m = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
    m->MarkChanged();
    return m;
  }();
  std::unique_ptr<GameLoop> loop;  // last: its GL objects go before the world
};

}  // namespace hue::test
