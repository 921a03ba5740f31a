/*
 * Loads the shipped bucket, gear and cage templates from the embedded assets and checks that each
 * obstacle has the parts it works with. The fixture registers the game types and asset loaders,
 * then Load turns a template name into a live object tree in the test world. No test steps the
 * world, so every check sees the tree just as Instantiate leaves it.
 */
#include <gtest/gtest.h>

#include <string>

#include "crowd/Ally.h"
#include "game/GameTypes.h"
#include "obstacles/Bucket.h"
#include "obstacles/Gear.h"
#include "obstacles/Jail.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

// The shipped bucket, gear and cage.
class SprayObstacleContentTest : public ::testing::Test {
 protected:
  SprayObstacleContentTest() : lib(AssetSource::Embedded(EmbeddedFiles())) {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
  }
  SceneObject* Load(const std::string& name) {
    auto t = test::Must(lib.LoadTemplate(name));
    // A template that did not load yields null here, which is why the tests assert the root before
    // searching it for components.
    if (!t) return nullptr;
    SceneObject* o = test::Must(Instantiate(*w, *t, nullptr));
    return o;
  }
  // Declared before the world so that it is destroyed after it: the world keeps a pointer to this
  // library in its assets field.
  AssetLibrary lib;
  TestWorld w;
};

TEST_F(SprayObstacleContentTest, BucketHoldsAFigureThatNeitherFillsNorFights) {
  SceneObject* root = Load("objects/Bucket");
  ASSERT_NE(root, nullptr);
  Bucket* bucket = root->GetComponentInChildren<Bucket>();
  ASSERT_NE(bucket, nullptr);
  ASSERT_NE(bucket->mainAlly(), nullptr);
  EXPECT_EQ(bucket->mainAlly()->Type, AllyType::Rainbow);
  ASSERT_TRUE(bucket->BucketMesh);
  EXPECT_EQ(bucket->BucketMesh->sharedMaterial(0)->shader(), "FigureFill");
}

TEST_F(SprayObstacleContentTest, GearAndCageBurstWithTheirOwnEffect) {
  SceneObject* gearRoot = Load("objects/Gear");
  ASSERT_NE(gearRoot, nullptr);
  Gear* gear = gearRoot->GetComponentInChildren<Gear>();
  ASSERT_NE(gear, nullptr);
  ASSERT_NE(gear->destroyFX(), nullptr);
  EXPECT_EQ(gear->destroyFX()->gameObject().name, "Burst");
  EXPECT_EQ(gear->GearRenderer->sharedMaterial(0)->shader(), "FigureFill");

  SceneObject* cageRoot = Load("objects/Cage");
  ASSERT_NE(cageRoot, nullptr);
  Jail* jail = cageRoot->GetComponentInChildren<Jail>();
  ASSERT_NE(jail, nullptr);
  ASSERT_NE(jail->rainbowGuy(), nullptr);
  EXPECT_EQ(jail->rainbowGuy()->Type, AllyType::Rainbow);
  ASSERT_TRUE(jail->FillBar);
  // Read before a frame has run, so the bar has to be empty from the start and not only after the
  // first update.
  EXPECT_EQ(jail->FillBar->transform().localScale().x, 0);
}

}  // namespace
}  // namespace hue::test
