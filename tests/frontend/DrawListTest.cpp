// The draw list, headless: a figure's limbs get the same drawn matrices the renderer's
// parent-chain walk gives them (poses included), materials pick their queue, and the
// blended queue runs from far to near; each figure casts one blob shadow at its feet.
#include <gtest/gtest.h>

#include <string>

#include "frontend/gl/DrawList.h"
#include "frontend/gl/SceneRenderer.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "testing/Near.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

// Every shader opaque except the one named blended.
struct NamedPrograms : DrawList::Programs {
  std::string blended;
  DrawList::Program Get(const std::string& name) override { return {nullptr, name == blended}; }
  DrawList::Program Fallback() override { return {}; }
};

TEST(DrawListTest, FigureMatricesMatchTheParentChainAndQueuesFollowTheShader) {
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  RegisterGameTypes();
  InstallAssetLoaders(lib);
  TestWorld w;
  w->assets = &lib;
  auto t = test::Must(lib.LoadTemplate("objects/Figure"));
  SceneObject* near = test::Must(Instantiate(*w, *t, nullptr));
  SceneObject* far = test::Must(Instantiate(*w, *t, nullptr));
  near->transform().SetPosition({0, 0, 2});
  far->transform().SetPosition({0, 0, 20});
  w.Step(30);  // under way in its animation, so the limbs carry poses

  Renderer* skin = near->transform().Find("Body")->gameObject().GetComponentInChildren<Renderer>(true);
  ASSERT_NE(skin, nullptr);
  ASSERT_NE(skin->sharedMaterial(0), nullptr);
  NamedPrograms programs;
  programs.blended = skin->sharedMaterial(0)->shader();

  DrawList list;
  list.BeginFrame();
  list.Build(*w, ~0u, {0, 0, 0}, programs);
  ASSERT_FALSE(list.opaque().empty() && list.transparent().empty());
  for (const auto* queue : {&list.opaque(), &list.transparent()})
    for (const DrawList::Item& d : *queue) {
      if (d.kind != DrawList::Kind::Mesh) continue;
      Mat4 expected = SceneRenderer::WorldMatrix(d.renderer->transform());
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) ASSERT_EQ(d.model.m[c][r], expected.m[c][r]);
    }
  ASSERT_GE(list.transparent().size(), 2u);
  for (size_t i = 1; i < list.transparent().size(); ++i)
    EXPECT_GE(list.transparent()[i - 1].distance, list.transparent()[i].distance);
  for (const DrawList::Item& d : list.opaque()) {
    const Material* m = d.renderer ? d.renderer->sharedMaterial(d.materialIndex) : nullptr;
    if (m) {
      EXPECT_NE(m->shader(), programs.blended);
    }
  }
  // One blob shadow per figure, however many parts it has, under its feet.
  ASSERT_EQ(list.shadows().size(), 2u);
  for (const DrawList::Shadow& s : list.shadows()) {
    EXPECT_GT(s.radius, 0);
    const SceneObject* who = s.position.z < 10 ? near : far;
    EXPECT_EQ(Str(s.position), Str(who->transform().position()));
  }
  // A second camera in the same frame finds the same shadows.
  list.Build(*w, ~0u, {0, 0, 0}, programs);
  EXPECT_EQ(list.shadows().size(), 2u);
  // One who has sunk into the water leaves no shadow on the road.
  far->transform().SetPosition({0, -1.5f, 20});
  list.BeginFrame();
  list.Build(*w, ~0u, {0, 0, 0}, programs);
  ASSERT_EQ(list.shadows().size(), 1u);
  EXPECT_EQ(Str(list.shadows()[0].position), Str(near->transform().position()));
}

// The matrices a frame remembers (figures' poses, parts' local matrices) follow every
// change by the next frame; a view leaves out the figures wholly outside it, before
// their poses are evaluated, and keeps every one that shows.
TEST(DrawListTest, LaterFramesFollowMovedPartsAndAViewCullsOnlyWhatItCannotSee) {
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  RegisterGameTypes();
  InstallAssetLoaders(lib);
  TestWorld w;
  w->assets = &lib;
  auto t = test::Must(lib.LoadTemplate("objects/Figure"));
  SceneObject* near = test::Must(Instantiate(*w, *t, nullptr));
  SceneObject* far = test::Must(Instantiate(*w, *t, nullptr));
  near->transform().SetPosition({0, 0, 2});
  far->transform().SetPosition({0, 0, 60});
  SceneObject& eye = w->CreateObject("Eye");
  eye.transform().SetPosition({0, 1.5f, -6});
  auto* cam = eye.AddComponent<Camera>();
  cam->farClipPlane = 30;
  w.Step(30);

  NamedPrograms programs;
  DrawList list;
  auto expectChain = [&] {
    for (const DrawList::Item& d : list.opaque())
      if (d.kind == DrawList::Kind::Mesh) {
        const Mat4 expected = SceneRenderer::WorldMatrix(d.renderer->transform());
        for (int c = 0; c < 4; ++c)
          for (int r = 0; r < 4; ++r) ASSERT_EQ(d.model.m[c][r], expected.m[c][r]) << d.renderer->gameObject().name;
      }
  };
  list.BeginFrame();
  list.Build(*w, ~0u, eye.transform().position(), programs);
  expectChain();
  const size_t all = list.opaque().size();
  EXPECT_EQ(list.posedFigures(), 2u);

  // A part moved and turned within its figure, and the frames after.
  Transform* body = near->transform().Find("Body");
  ASSERT_NE(body, nullptr);
  ASSERT_FALSE(body->children().empty());
  Transform* part = body->children().front();
  part->SetLocalPosition(part->localPosition() + Vec3{0.1f, 0.2f, 0});
  part->SetLocalRotation(Quat::AngleAxis(20, Vec3::Up()) * part->localRotation());
  for (int frame = 0; frame < 3; ++frame) {
    w.Step(2);
    list.BeginFrame();
    list.Build(*w, ~0u, eye.transform().position(), programs);
    expectChain();
  }

  // A limb renamed out of its role and back, a part taken over by the other figure and
  // a figure's object going away: what the frames remember (limbs by name, nodes by
  // their last place) follows each by the next frame.
  Transform* arm = near->transform().Find("Body/ArmLeft");
  ASSERT_NE(arm, nullptr);
  Transform* farBody = far->transform().Find("Body");
  ASSERT_NE(farBody, nullptr);
  SceneObject* extra = test::Must(Instantiate(*w, *t, nullptr));
  extra->transform().SetPosition({1, 0, 3});
  for (int change = 0; change < 5; ++change) {
    if (change == 0) arm->gameObject().name = "ArmOff";
    if (change == 1) arm->gameObject().name = "ArmLeft";
    if (change == 2) arm->SetParent(farBody, false);
    if (change == 3) arm->SetParent(body, false);
    if (change == 4) w->Destroy(*extra);
    w.Step(1);
    list.BeginFrame();
    list.Build(*w, ~0u, eye.transform().position(), programs);
    expectChain();
  }

  const Mat4 view = cam->projectionMatrix() * cam->worldToCameraMatrix();
  list.BeginFrame();
  list.Build(*w, ~0u, eye.transform().position(), programs, &view);
  EXPECT_EQ(list.posedFigures(), 1u) << "the far figure is past the far plane: not posed";
  EXPECT_GT(list.culled(), 0);
  EXPECT_EQ(list.opaque().size() + static_cast<size_t>(list.culled()), all);
  for (const DrawList::Item& d : list.opaque()) {
    const Transform* root = &d.renderer->transform();
    while (root->parent()) root = root->parent();
    EXPECT_EQ(&root->gameObject(), near) << "only the near figure is drawn";
  }
  // Turned away from both: nothing of either figure is drawn.
  eye.transform().SetRotation(Quat::AngleAxis(180, Vec3::Up()));
  const Mat4 away = cam->projectionMatrix() * cam->worldToCameraMatrix();
  list.BeginFrame();
  list.Build(*w, ~0u, eye.transform().position(), programs, &away);
  EXPECT_TRUE(list.opaque().empty());
  EXPECT_EQ(list.posedFigures(), 0u);
}

}  // namespace
}  // namespace hue::test
