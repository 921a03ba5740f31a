/*
 * Fills a world with a fixed scene of its own: a camera, a striped road with rails, a post and a
 * particle fountain. LitMaterial and Box are the two helpers; every solid shape is one shared unit
 * cube, sized through its object's scale and coloured through its material. The road pieces alone
 * get colliders and the grounds layer, and the emitter's collision mask names that same layer, so
 * the two settings must change together.
 */
#include "DemoScene.h"

#include <memory>

#include "platform/BoxCollider.h"
#include "platform/Camera.h"
#include "platform/Layers.h"
#include "platform/Material.h"
#include "platform/MeshBuilder.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/World.h"

namespace hue {

namespace {

std::shared_ptr<Material> LitMaterial(Color base, Color emission = Color::Clear()) {
  auto m = std::make_shared<Material>("Lit");
  m->SetColor("_BaseColor", base);
  m->SetColor("_EmissionColor", emission);
  return m;
}

// The size goes into the local scale, so a scaled parent would stretch the box too; a null parent
// is passed for a box outside the road. The reference returned lets the caller set further fields,
// such as the layer.
SceneObject& Box(World& world, const char* name, Transform* parent, Vec3 position, Vec3 size,
                 const std::shared_ptr<Mesh>& mesh, std::shared_ptr<Material> material, bool collider) {
  SceneObject& o = world.CreateObject(name, parent);
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalScale(size);
  auto* r = o.AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->materials.push_back(std::move(material));
  if (collider) o.AddComponent<BoxCollider>();  // unit box, scaled with the object
  return o;
}

}  // namespace

void BuildDemoScene(World& world) {
  SceneObject& cam = world.CreateObject("Main Camera");
  cam.tag = "MainCamera";
  // Pitched 30 degrees down from a height of 7, the view's centre line meets y = 0 about 12.1
  // ahead, near z = 4.1, just short of the fountain at z = 6.
  cam.transform().SetPosition({0, 7, -8});
  cam.transform().SetRotation(Quat::Euler({30, 0, 0}));
  auto* camera = cam.AddComponent<Camera>();
  camera->fieldOfView = 60;
  camera->clearColor = {0.53f, 0.75f, 0.93f, 1};  // sky

  auto cube = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
  cube->name = "Cube";
  cube->MarkChanged();
  auto roadA = LitMaterial({0.86f, 0.87f, 0.9f});
  auto roadB = LitMaterial({0.68f, 0.7f, 0.78f});
  auto rail = LitMaterial({0.95f, 0.55f, 0.2f});

  // The road: pieces 4 wide and 6 long running away from the camera, with low rails.
  SceneObject& road = world.CreateObject("Road");
  constexpr int kPieces = 8;
  constexpr float kLength = 6, kWidth = 4;
  for (int i = 0; i < kPieces; ++i) {
    // The step equals the piece length, so pieces meet without gaps: centres run from 0 to 42 and
    // the road from z = -3 to 45.
    float z = static_cast<float>(i) * kLength;
    SceneObject& piece = Box(world, "RoadPiece", &road.transform(), {0, -0.25f, z}, {kWidth, 0.5f, kLength}, cube,
                             i % 2 ? roadB : roadA, true);
    // Without this layer the emitter's mask would not match the piece.
    piece.layer = Layers::kGrounds;
    // Half the road plus half a rail puts the centre at x = -2.15, so the rail's inner face is
    // flush with the road's edge at -2.
    Box(world, "RailLeft", &road.transform(), {-kWidth * 0.5f - 0.15f, 0.1f, z}, {0.3f, 0.4f, kLength}, cube, rail,
        false);
    Box(world, "RailRight", &road.transform(), {kWidth * 0.5f + 0.15f, 0.1f, z}, {0.3f, 0.4f, kLength}, cube, rail,
        false);
  }

  // A glowing post the fountain sits on.
  Box(world, "FountainPost", nullptr, {0, 0.5f, 6}, {0.6f, 1.0f, 0.6f}, cube,
      LitMaterial({0.2f, 0.45f, 0.9f}, {0.05f, 0.1f, 0.3f}), false);

  SceneObject& fountain = world.CreateObject("Fountain");
  // Just above the post, whose top is at y = 1.
  fountain.transform().SetPosition({0, 1.05f, 6});
  fountain.transform().SetRotation(Quat::Euler({-90, 0, 0}));  // forward points up
  auto* e = fountain.AddComponent<ParticleEmitter>();
  e->startColor = MinMaxColor(Color{0.1f, 0.6f, 1.0f}, Color{1.0f, 0.3f, 0.7f});
  e->startSize = MinMax(0.18f, 0.3f);
  e->startLifetime = MinMax(4.0f);
  e->startSpeed = MinMax(5.0f, 7.0f);
  e->rateOverTime = 60;
  e->velocityOverLifetime = MinMax3(MinMax(-1.0f, 1.0f), MinMax(0), MinMax(-1.2f, 1.2f));
  e->gravityModifier = 1;
  e->collides = true;
  e->collisionMask = LayerMask(Layers::Bit(Layers::kGrounds));
}

}  // namespace hue
