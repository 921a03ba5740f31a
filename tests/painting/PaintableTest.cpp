/*
 * Checks the life of a Paintable's four textures: made on the first frame or by Refresh, replaced
 * by a later Refresh, released on disable or destruction, and made anew on enable. The surface
 * shows its extended mask through a material instance of its own, while strokes and the marking of
 * UV islands come from the PaintManager. Several tests keep shared pointers to the old textures,
 * so that they can still ask whether those were released and compare addresses reliably.
 */
#include "painting/Paintable.h"

#include <gtest/gtest.h>

#include "game/GameTypes.h"
#include "painting/PaintFixture.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "testing/Results.h"

namespace hue {
namespace {

using test::PaintFixture;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PaintableTest : public PaintFixture {};

TEST_F(PaintableTest, FirstFrameMakesFourEmptyTexturesAndShowsTheExtendedMaskOnItsOwnMaterial) {
  // With refreshNow off, the set has to come from the surface's own first frame and not from the
  // fixture.
  Paintable* road = Road({}, /*refreshNow=*/false);
  EXPECT_EQ(road->getMask(), nullptr);  // nothing before the first frame
  EXPECT_EQ(road->extendsIslandOffset, 1.0f);
  w.Step();
  RenderTexture* textures[4] = {road->getMask(), road->getExtend(), road->getUVIslands(), road->getSupport()};
  for (RenderTexture* t : textures) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), Paintable::TEXTURE_SIZE);
    EXPECT_EQ(t->height(), Paintable::TEXTURE_SIZE);
    EXPECT_EQ(t->filterMode, FilterMode::Bilinear);
  }
  EXPECT_EQ(PaintFixture::CountPainted(*road->getMask()), 0);
  EXPECT_EQ(PaintFixture::CountPainted(*road->getExtend()), 0);
  // The plane's one island covers the whole square.
  EXPECT_EQ(PaintFixture::CountPainted(*road->getUVIslands()), N * N);

  Renderer* r = road->getRenderer();
  ASSERT_EQ(r, road->gameObject().GetComponent<Renderer>());
  // The fixture put roadMaterial in slot 0, so a different pointer here means the surface has
  // swapped in its own instance.
  Material* shown = r->sharedMaterial(0);
  EXPECT_NE(shown, roadMaterial.get()) << "the surface binds its paint on its own instance";
  EXPECT_EQ(shown->instanceOwner(), r);
  // The shown texture is the extended one, not the raw mask, so paint pushed into the gutters
  // between UV islands is visible too.
  EXPECT_EQ(shown->GetTexture("_MaskTexture"), road->getExtend());
  EXPECT_FALSE(roadMaterial->HasProperty("_MaskTexture")) << "the shared asset stays untouched";
}

TEST_F(PaintableTest, RefreshReplacesTheSetRebindsTheMaskAndWipesThePaint) {
  Paintable* road = Road();
  pm().paint(road, {0, 0, 0}, 1, 1, 1, Color(0, 0, 1, 1));
  ASSERT_GT(CountPainted(*road->getExtend()), 0);
  // Holding the old textures keeps their memory in use. Without that, a new texture could be given
  // the same address and the inequality checks below would fail for no real reason.
  std::shared_ptr<RenderTexture> oldExtend = road->extendIslandsRenderTexture;
  std::shared_ptr<RenderTexture> oldMask = road->maskRenderTexture;

  road->Refresh();
  EXPECT_NE(road->getExtend(), oldExtend.get());
  EXPECT_NE(road->getMask(), oldMask.get());
  EXPECT_EQ(road->getRenderer()->sharedMaterial(0)->GetTexture("_MaskTexture"), road->getExtend());
  EXPECT_EQ(CountPainted(*road->getMask()), 0);
  EXPECT_EQ(CountPainted(*road->getExtend()), 0);
  // The support matters as much as the mask: each stroke builds on it, so paint left there would
  // come back with the next stroke.
  EXPECT_EQ(CountPainted(*road->getSupport()), 0);
  EXPECT_EQ(CountPainted(*road->getUVIslands()), N * N) << "the new set has its islands again";
  // The replaced set is freed at once.
  EXPECT_FALSE(oldExtend->IsCreated());
  EXPECT_FALSE(oldMask->IsCreated());

  // A stroke after the refresh reads no paint from before it.
  pm().paint(road, {0, 0, 5}, 1, 1, 1, Color(0, 1, 0, 1));
  // In the 1024 texel square the origin maps to x = 2/4 * 1024 = 512 and y = 10/20 * 1024 = 512,
  // while z = 5 gives y = 15/20 * 1024 = 768. The new stroke reaches from z = 4 to 6, so paint at
  // the first texel could only be left over from before the refresh.
  int x = 0, y = 0;
  RoadTexelAt({0, 0, 0}, x, y);
  EXPECT_EQ(road->getExtend()->Texel(x, y)[3], 0);
  RoadTexelAt({0, 0, 5}, x, y);
  EXPECT_EQ(road->getExtend()->GetPixel(x, y), Color(0, 1, 0, 1));
}

TEST_F(PaintableTest, SurfacesSharingAMaterialKeepTheirOwnPaint) {
  Paintable* a = Road({0, 0, 0});
  Paintable* b = Road({10, 0, 0});
  // The instance takes the place of the shared material in its slot; a second entry would mean it
  // had been appended.
  ASSERT_EQ(a->getRenderer()->materials.size(), 1u);
  EXPECT_NE(a->getRenderer()->sharedMaterial(0), b->getRenderer()->sharedMaterial(0));
  EXPECT_EQ(a->getRenderer()->sharedMaterial(0)->GetTexture("_MaskTexture"), a->getExtend());
  EXPECT_EQ(b->getRenderer()->sharedMaterial(0)->GetTexture("_MaskTexture"), b->getExtend());

  // Same local spot on both; only the surface named takes it.
  pm().paint(a, {0, 0, 0}, 1, 1, 1, std::nullopt);
  EXPECT_GT(CountPainted(*a->getMask()), 0);
  EXPECT_EQ(CountPainted(*b->getMask()), 0);
  EXPECT_EQ(CountPainted(*b->getExtend()), 0);
}

TEST_F(PaintableTest, TexturesAreReleasedWhenDisabledOrDestroyedAndComeBackFreshOnEnable) {
  Paintable* road = Road();
  pm().paint(road, {0, 0, 0}, 1, 1, 1, std::nullopt);
  // Kept here because the surface may drop its own pointers on release, and IsCreated() is asked
  // of the texture objects afterwards.
  std::shared_ptr<RenderTexture> held[4] = {road->maskRenderTexture, road->uvIslandsRenderTexture,
                                            road->extendIslandsRenderTexture, road->supportTexture};
  // There is no step between this and the checks, so the release has to happen within the call
  // itself.
  road->gameObject().SetActive(false);
  for (auto& t : held) EXPECT_FALSE(t->IsCreated());
  EXPECT_FALSE(road->texturesReady());
  // A stroke on a surface without texels paints nothing and does not fail.
  pm().paint(road, {0, 0, 0}, 1, 1, 1, std::nullopt);

  // Enabling also works at once, with no frame in between. The new set starts empty: paint does
  // not survive a disable.
  road->gameObject().SetActive(true);
  ASSERT_TRUE(road->texturesReady());
  EXPECT_NE(road->getMask(), held[0].get());
  EXPECT_EQ(CountPainted(*road->getExtend()), 0);
  // The material instance still exists from before, so its mask has to be pointed at the new
  // texture or the road would go on showing the released one.
  EXPECT_EQ(road->getRenderer()->sharedMaterial(0)->GetTexture("_MaskTexture"), road->getExtend());
  pm().paint(road, {0, 0, 0}, 1, 1, 1, std::nullopt);
  EXPECT_GT(CountPainted(*road->getExtend()), 0);

  // These two stand for the set during destruction, which unlike disabling waits for the end of
  // the frame.
  std::shared_ptr<RenderTexture> mask = road->maskRenderTexture, islands = road->uvIslandsRenderTexture;
  w->Destroy(road->gameObject());
  EXPECT_TRUE(mask->IsCreated()) << "destruction takes effect at the end of the frame";
  w.Step();
  EXPECT_FALSE(mask->IsCreated());
  EXPECT_FALSE(islands->IsCreated());
}

TEST_F(PaintableTest, ASurfaceWithoutAManagerOrRendererStillGetsItsTextures) {
  // Destruction is deferred, so the step is needed before the instance reads as null.
  w->Destroy(manager->gameObject());
  w.Step();
  ASSERT_EQ(PaintManager::instance.get(), nullptr);
  // Refresh creates the textures by itself and needs the manager only to mark the islands. That is
  // why the count below is 0, where a surface with a manager has N * N.
  Paintable* road = Road();
  ASSERT_TRUE(road->texturesReady());
  EXPECT_EQ(CountPainted(*road->getUVIslands()), 0);  // nobody to mark them

  // This object has neither a renderer nor a mesh, so there is no material to bind the mask to,
  // yet the four textures are still made.
  Paintable* bare = w->CreateObject("bare").AddComponent<Paintable>();
  bare->Refresh();
  EXPECT_TRUE(bare->texturesReady());
  EXPECT_EQ(bare->getRenderer(), nullptr);
}

// Uses a bare world instead of the fixture, whose own manager would already be the instance and
// cause the template's manager to be destroyed as a second one.
TEST(PaintableTemplate, SceneTemplateBuildsTheManagerThenSurfacesThatPaint) {
  // The template names its component types as text, so they have to be registered before it is
  // parsed and built.
  RegisterGameTypes();
  test::TestWorld w;
  AssetLibrary lib;
  // The names must match the "mesh" and "materials" entries in the template text, which are looked
  // up in this library.
  lib.Register<Mesh>("RoadPlane", std::make_shared<Mesh>(MeshBuilder::Plane({4, 20}, 1, 10)));
  lib.Register<Material>("Road", std::make_shared<Material>("Road"));
  Template t("scenes/Paint");
  ASSERT_TRUE(test::Ok(t.Parse(std::string(R"({"name": "Scene", "children": [
      {"name": "PaintManager", "components": [{"type": "PaintManager"}]},
      {"name": "road 1", "tag": "Ground", "components": [
        {"type": "MeshRenderer", "mesh": "RoadPlane", "materials": ["Road"]},
        {"type": "Paintable", "extendsIslandOffset": 3}]}]})"),
                               lib)));
  w->assets = &lib;
  SceneObject* root = test::Must(Instantiate(*w, t, nullptr));
  ASSERT_TRUE(root);
  // The surface makes its textures on its first frame, so nothing can be counted or painted before
  // this step.
  w.Step();
  PaintManager* pm = PaintManager::instance.get();
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->command.name, "CommmandBuffer - PaintManager");
  Paintable* road = root->transform().Find("road 1")->gameObject().GetComponent<Paintable>();
  ASSERT_NE(road, nullptr);
  // The default is 1, so a 3 can only have come from the template.
  EXPECT_EQ(road->extendsIslandOffset, 3.0f);
  // A full count shows that the manager was up by the time the surface refreshed; without one the
  // islands stay unmarked.
  EXPECT_EQ(PaintFixture::CountPainted(*road->getUVIslands()), Paintable::TEXTURE_SIZE * Paintable::TEXTURE_SIZE);
  pm->paint(road, {0, 0, 0}, 1, 1, 1, std::nullopt);
  EXPECT_GT(PaintFixture::CountPainted(*road->getExtend()), 0);
}

}  // namespace
}  // namespace hue
