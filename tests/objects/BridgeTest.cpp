#include "objects/Bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/anim/Animator.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PropertyBlock.h"
#include "support/GameLayers.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

// The shipped bridge over a gap at z 10..14, and a spray hit volume to move in and out.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : lib(AssetSource::Embedded(EmbeddedFiles())) {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
    std::string err;
    auto t = lib.LoadTemplate("objects/Bridge", err);
    EXPECT_TRUE(t) << err;
    root = Instantiate(*w, *t, nullptr, &err);
    EXPECT_TRUE(root) << err;
    root->transform().SetPosition({0, 0, 12});
    bridge = root->GetComponentInChildren<Bridge>();
    SceneObject& v = w->CreateObject("SprayCol0");
    v.tag = "SprayCol";
    v.AddComponent<SphereCollider>()->isTrigger = true;
    v.AddComponent<Rigidbody>()->isKinematic = true;
    volume = &v;
    Away();
  }
  void Onto() { volume->transform().SetPosition({0.5f, 0.2f, 12}); }
  void Away() { volume->transform().SetPosition({0, 0.2f, -20}); }
  // The runner's ground check above a point of the gap.
  bool GroundAt(float z) {
    RaycastHit hit;
    return w->System<Physics>().Raycast({0, 0.25f, z}, {0, -1, 0}, 3, 1u << GameLayers::kGrounds, hit);
  }
  float PlankFill(int i) {
    auto* r = root->transform().Find("Planks/Plank" + std::to_string(i))->gameObject().GetComponent<MeshRenderer>();
    PropertyBlock b;
    r->GetPropertyBlock(b);
    return b.GetFloat("_FillPos");
  }
  std::string AnimState() {
    auto* a = root->GetComponent<Animator>();
    return a && a->currentState() ? a->currentState()->name : "";
  }

  AssetLibrary lib;
  TestWorld w;
  SceneObject* root = nullptr;
  Bridge* bridge = nullptr;
  SceneObject* volume = nullptr;
};

TEST_F(BridgeTest, TheGapHasNoGroundUntilTheBridgeIsSprayedFull) {
  ASSERT_TRUE(bridge);
  ASSERT_EQ(bridge->Bridges.size(), 8u);
  w.Step(2);
  for (float z : {10.5f, 12.0f, 13.5f}) EXPECT_FALSE(GroundAt(z)) << z;
  Onto();
  w.Run(0.5f);
  EXPECT_TRUE(bridge->filling());
  EXPECT_NEAR(bridge->fillValue(), 0.5f, 0.02f);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(PlankFill(i), bridge->fillValue(), 1e-6f);
  EXPECT_EQ(AnimState(), "Sunk");
  // Interrupted and resumed: the contact time adds up.
  Away();
  w.Run(0.5f);
  EXPECT_FALSE(bridge->filling());
  EXPECT_NEAR(bridge->fillValue(), 0.5f, 0.02f);
  Onto();
  w.Run(0.55f);
  EXPECT_GE(bridge->fillValue(), 1.0f);
  EXPECT_LT(bridge->fillValue(), 1.0f + 2 * TestWorld::kDt);  // the last step is not clamped
  EXPECT_EQ(AnimState(), "Risen");
  // The planks rise as simulated ground: the runner's ray finds them over the whole gap.
  w.Run(0.6f);
  for (float z : {10.2f, 12.0f, 13.8f}) EXPECT_TRUE(GroundAt(z)) << z;
  RaycastHit hit;
  ASSERT_TRUE(w->System<Physics>().Raycast({0, 0.25f, 12}, {0, -1, 0}, 3, 1u << GameLayers::kGrounds, hit));
  EXPECT_NEAR(hit.point.y, 0, 1e-3f);  // flush with the road's top
  // The planks drawn rise with the deck they are walked on.
  EXPECT_NEAR(root->transform().Find("Planks")->localPosition().y, 0, 1e-4f);
  EXPECT_NEAR(root->transform().Find("Deck")->localPosition().y, 0, 1e-4f);
  // Later spraying changes nothing.
  const float done = bridge->fillValue();
  w.Run(0.5f);
  EXPECT_EQ(bridge->fillValue(), done);
}

TEST_F(BridgeTest, OtherTagsFillNothing) {
  volume->tag = "Ally";
  Onto();
  w.Run(1.5f);
  EXPECT_EQ(bridge->fillValue(), 0);
  EXPECT_FALSE(GroundAt(12));
}

// The spray power plays no part: one second of contact completes a bridge at any power,
// and the runner crossing then stays on ground.
TEST_F(BridgeTest, OneSecondCompletesAtAnyFrameRate) {
  for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 144}) {
    TestWorld local;
    AssetLibrary l(AssetSource::Embedded(EmbeddedFiles()));
    InstallAssetLoaders(l);
    local->assets = &l;
    std::string err;
    auto t = l.LoadTemplate("objects/Bridge", err);
    ASSERT_TRUE(t) << err;
    SceneObject* r = Instantiate(*local, *t, nullptr, &err);
    ASSERT_TRUE(r) << err;
    auto* b = r->GetComponentInChildren<Bridge>();
    SceneObject& v = local->CreateObject("SprayCol");
    v.tag = "SprayCol";
    v.AddComponent<SphereCollider>()->isTrigger = true;
    v.AddComponent<Rigidbody>()->isKinematic = true;
    v.transform().SetPosition({0, 0, 0});
    int frames = 0;
    while (b->fillValue() < 1 && frames < 1000) {
      local->Step(dt);
      ++frames;
    }
    // Contact starts with the first physics step; completion comes on the frame the
    // total passes one second.
    EXPECT_NEAR(frames * dt, 1.0f, 1.5f * dt) << dt;
  }
}

}  // namespace
}  // namespace hue
