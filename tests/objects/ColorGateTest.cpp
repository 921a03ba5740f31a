/*
 * Checks that a colour gate passes its GateColor on to a sprite and a mesh below it as it is
 * created. Two tests build gates in code, holding back the creation handlers until the colour is
 * set; the last one instantiates the shipped template and also checks its trigger and tag. No test
 * steps the world, so the colours must be in place once creation ends.
 */
#include "objects/ColorGate.h"

#include <gtest/gtest.h>

#include <string>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PropertyBlock.h"
#include "platform/render/SpriteRenderer.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

constexpr Color kBlue{0, 0, 1, 1};

// Reads the renderer's own override through a block, not its material, so an expected colour shows
// that the gate wrote to this one renderer.
Color BlockColor(const MeshRenderer& r, const char* name) {
  PropertyBlock b;
  r.GetPropertyBlock(b);
  return b.GetColor(name);
}

class ColorGateTest : public ::testing::Test {
 protected:
  ColorGateTest() : lib(AssetSource::Embedded(EmbeddedFiles())) {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
  }
  // The world keeps a pointer to the library, so the library is declared first and thus destroyed
  // after the world.
  AssetLibrary lib;
  TestWorld w;
};

TEST_F(ColorGateTest, ShowsItsColourOnTheFirstSpriteAndMeshKeepingOtherOverrides) {
  // GateColor is assigned after AddComponent, so the handlers have to wait until EndDeferredAwake;
  // run earlier, they would miss the blue.
  w->BeginDeferredAwake();
  SceneObject& gate = w->CreateObject("Gate");
  SceneObject& frame = w->CreateObject("Frame", &gate.transform());
  auto* panel = frame.AddComponent<MeshRenderer>();
  auto* secondPanel = w->CreateObject("Other", &gate.transform()).AddComponent<MeshRenderer>();
  // The sign sits two levels below the gate, under Frame, so a search of direct children alone
  // would not find it.
  auto* sign = w->CreateObject("Sign", &frame.transform()).AddComponent<SpriteRenderer>();
  PropertyBlock before;
  before.SetColor("_EmissionColor", {0.2f, 0.2f, 0.2f, 1});
  // Red is set beforehand so that the gate has to replace it, while the emission colour in the
  // same block has to survive.
  before.SetColor("_BaseColor", {1, 0, 0, 1});
  panel->SetPropertyBlock(before);
  auto* g = gate.AddComponent<ColorGate>();
  g->GateColor = kBlue;
  w->EndDeferredAwake({&gate, &frame});

  EXPECT_EQ(sign->color, kBlue);
  EXPECT_EQ(BlockColor(*panel, "_BaseColor"), kBlue);
  EXPECT_EQ(BlockColor(*panel, "_EmissionColor"), (Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_FALSE(secondPanel->HasPropertyBlock());  // only the first one found
}

TEST_F(ColorGateTest, AGateMissingItsSignStillColoursItsPanel) {
  w->BeginDeferredAwake();
  SceneObject& gate = w->CreateObject("Gate");
  // The mesh is on the gate object itself here, so the search must include the gate's own object
  // as well as its children.
  auto* panel = gate.AddComponent<MeshRenderer>();
  gate.AddComponent<ColorGate>()->GateColor = kBlue;
  w->EndDeferredAwake({&gate});
  EXPECT_EQ(BlockColor(*panel, "_BaseColor"), kBlue);
}

TEST_F(ColorGateTest, TheGateTemplateIsATriggerTaggedForTheRunner) {
  auto t = test::Must(lib.LoadTemplate("objects/ColorGate"));
  ASSERT_TRUE(t);
  SceneObject* gate = test::Must(Instantiate(*w, *t, nullptr));
  ASSERT_TRUE(gate);
  ColorGate* g = gate->GetComponent<ColorGate>();
  ASSERT_TRUE(g);
  // The runner reads the gate from the object of the collider it touched.
  Collider* col = gate->GetComponent<Collider>();
  ASSERT_TRUE(col);
  EXPECT_TRUE(col->isTrigger);
  EXPECT_EQ(gate->tag, "ColorGate");
  auto* sign = gate->GetComponentInChildren<SpriteRenderer>();
  auto* panel = gate->GetComponentInChildren<MeshRenderer>();
  ASSERT_TRUE(sign && panel);
  // Compared with the gate's own colour, not a fixed one, so the template's colour can change
  // without breaking this test.
  EXPECT_EQ(sign->color, g->GateColor);
  EXPECT_EQ(BlockColor(*panel, "_BaseColor"), g->GateColor);
}

}  // namespace
}  // namespace hue
