#include "obstacles/Bridge.h"

#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "objects/ColorGate.h"
#include "platform/AssetLoaders.h"
#include "platform/anim/Animator.h"
#include "platform/base/Json.h"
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
#include "testing/Results.h"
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
    auto t = test::Must(lib.LoadTemplate("objects/Bridge"));
    root = test::Must(Instantiate(*w, *t, nullptr));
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

TEST_F(BridgeTest, AHiddenSprayStopsTheFill) {
  Onto();
  w.Run(0.3f);
  EXPECT_TRUE(bridge->filling());
  volume->SetActive(false);  // the gun put away with its hit volumes inside the bridge
  w.Step();
  const float held = bridge->fillValue();
  w.Run(0.5f);
  EXPECT_EQ(bridge->fillValue(), held);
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
    auto t = test::Must(l.LoadTemplate("objects/Bridge"));
    ASSERT_TRUE(t);
    SceneObject* r = test::Must(Instantiate(*local, *t, nullptr));
    ASSERT_TRUE(r);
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

namespace hue {
namespace {

// Every shipped level: its gaps are bridged, so the road from the start to the finish is
// ground once every bridge is complete (and not before), and its colour gates show a
// colour none of the level's start colours is, so passing one always changes the spray.
TEST(LevelContent, EveryGapHasABridgeAndEveryGateANewColour) {
  RegisterGameTypes();
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  InstallAssetLoaders(lib);
  const Json* manager = nullptr;
  std::function<void(const Json&)> find = [&](const Json& node) {
    if (auto it = node.find("components"); it != node.end())
      for (const Json& c : *it)
        if (c["type"] == "LevelManager") manager = &c;
    if (auto it = node.find("children"); it != node.end())
      for (const Json& child : *it) find(child);
  };
  const std::string text = test::Must(lib.source().Read("scenes/game.json"));
  const Json sceneJson = Json::parse(text);
  find(sceneJson);
  ASSERT_TRUE(manager);
  std::vector<Color> starts;
  for (const Json& c : (*manager)["SprayColors"])
    starts.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1});
  std::vector<std::string> levels;
  for (const char* list : {"StaticLevels", "RepeatableLevels"})
    for (const Json& l : (*manager)[list]) levels.push_back(l.get<std::string>());
  ASSERT_FALSE(levels.empty());

  for (const std::string& name : levels) {
    SCOPED_TRACE(name);
    TestWorld w;
    w->assets = &lib;
    auto t = test::Must(lib.LoadTemplate(name));
    ASSERT_TRUE(t);
    ASSERT_TRUE(test::Ok(Instantiate(*w, *t, nullptr)));
    w.Step();
    SceneObject* finish = w->FindWithTag("FinishLine");
    ASSERT_TRUE(finish);
    const float end = finish->transform().position().z;
    auto ground = [&](float z) {
      RaycastHit hit;
      return w->System<Physics>().Raycast({0, 0.25f, z}, {0, -1, 0}, 3, 1u << GameLayers::kGrounds, hit);
    };
    int gaps = 0;
    for (float z = 0; z < end; z += 0.25f) gaps += !ground(z);
    const std::vector<Bridge*> bridges = w->FindObjectsOfType<Bridge>();
    EXPECT_EQ(gaps > 0, !bridges.empty()) << gaps << " points without ground";
    for (Bridge* b : bridges) b->transform().parent()->gameObject().GetComponent<Animator>()->SetTrigger("Start");
    w.Run(1);
    for (float z = 0; z < end; z += 0.25f) ASSERT_TRUE(ground(z)) << "no ground at z " << z << " with every bridge up";

    const std::vector<ColorGate*> gates = w->FindObjectsOfType<ColorGate>();
    EXPECT_FALSE(gates.empty());
    for (ColorGate* g : gates) {
      EXPECT_LT(g->transform().position().z, end);
      for (const Color& s : starts) {
        const float d =
            std::fabs(g->GateColor.r - s.r) + std::fabs(g->GateColor.g - s.g) + std::fabs(g->GateColor.b - s.b);
        EXPECT_GT(d, 0.5f) << "gate at z " << g->transform().position().z << " repeats a start colour";
      }
    }
  }
}

}  // namespace
}  // namespace hue
