#pragma once
// A small puzzle built in code: a camera looking straight down from 10 units up, a
// screen-space canvas of slots in the upper half of a 540 x 960 screen, and pieces from
// the game's own piece template in a row under a "MultiplierSlots" parent, made the way
// a level build makes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {

struct PieceSpec {
  MultiplierType type;
  int value;
};
// Short names for the four operations, for tables of pieces.
namespace pieces {
constexpr auto X = MultiplierType::Multiply;
constexpr auto D = MultiplierType::Divide;
constexpr auto A = MultiplierType::Add;
constexpr auto S = MultiplierType::Substract;
}  // namespace pieces

class PuzzleFixture : public ::testing::Test {
 protected:
  static constexpr float kCamHeight = 10;
  static constexpr float kSlotSpacing = 130;  // pixels between slot centres
  static constexpr float kSlotY = 150;        // above the screen centre

  PuzzleFixture() : lib(AssetSource::Embedded(EmbeddedFiles())) {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
  }

  // The camera, the slots (the first with its size marker `markerPx` to the right of
  // its centre) and the combiner; Init is left to the test or to Build.
  void MakeScene(int slots, float markerPx = 55) {
    w->assets = &lib;
    SceneObject& camObj = w->CreateObject("PuzzleCamera");
    camObj.transform().SetPosition({0, kCamHeight, 0});
    camObj.transform().SetEulerAngles({90, 0, 0});
    cam = camObj.AddComponent<Camera>();

    SceneObject& canvasObj = w->CreateObject("PuzzleCanvas");
    auto* canvas = canvasObj.AddComponent<Canvas>();
    canvas->referenceResolution = {540, 960};
    for (int i = 0; i < slots; ++i) {
      SceneObject& s = w->CreateObject("Slot" + std::to_string(i), &canvasObj.transform());
      auto* r = s.AddComponent<UIRect>();
      r->SetSizeDelta({110, 110});
      r->SetAnchoredPosition({kSlotSpacing * (static_cast<float>(i) - (static_cast<float>(slots) - 1) / 2), kSlotY});
      if (i == 0) {
        SceneObject& m = w->CreateObject("Size", &s.transform());
        m.AddComponent<UIRect>()->SetSizeDelta({4, 4});
        m.GetComponent<UIRect>()->SetAnchoredPosition({markerPx, 0});
      }
      slotRects.push_back(r);
    }

    SceneObject& fxObj = w->CreateObject("SprayPreview");
    fx = fxObj.AddComponent<ParticleEmitter>();

    SceneObject& c = w->CreateObject("SprayCombiner");
    combiner = c.AddComponent<SprayCombiner>();
    combiner->Cam = cam;
    for (UIRect* r : slotRects) combiner->Grids.push_back(r);
    combiner->SprayPrefFX = fx;
    combiner->MultiplyColor = {1, 0, 0, 1};
    combiner->DivideColor = {0, 1, 0, 1};
    combiner->AddColor = {0, 0, 1, 1};
    combiner->SubstractColor = {1, 1, 0, 1};

    SceneObject& p = w->CreateObject("MultiplierSlots");
    p.transform().SetPosition({0, 0, -3});
    parent = &p.transform();
  }

  // Pieces from the template, spaced as a level lays them out, typed before their first frame.
  void AddPieces(const std::vector<PieceSpec>& specs) {
    auto t = test::Must(lib.LoadTemplate("objects/MultiplierPiece"));
    ASSERT_TRUE(t);
    float n = static_cast<float>(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      SceneObject* o = test::Must(Instantiate(*w, *t, parent));
      ASSERT_TRUE(o);
      o->transform().SetLocalPosition({0.567f * (static_cast<float>(i) - (n - 1) / 2), 0, 0});
      auto* piece = o->GetComponent<PipePart>();
      piece->Type = specs[i].type;
      piece->Value = specs[i].value;
      pieces.push_back(piece);
    }
  }

  // A whole puzzle, set up as the level controller does, with the pieces settled in their row.
  void Build(int slots, const std::vector<PieceSpec>& specs) {
    MakeScene(slots);
    combiner->Init();
    AddPieces(specs);
    combiner->Restart();
    w.Run(2);
  }

  Vec3 ScreenOf(Vec3 world) const {
    Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y, 0};
  }
  Vec2 PieceScreen(const PipePart* p) const {
    Vec3 s = ScreenOf(p->transform().position());
    return {s.x, s.y};
  }
  Vec2 SlotScreen(int i) const {
    Vec3 s = slotRects[static_cast<size_t>(i)]->position();
    return {s.x, s.y};
  }

  // Press on a piece, drag to `to` over a few frames, release there.
  void Drag(const PipePart* p, Vec2 to) {
    Vec2 from = PieceScreen(p);
    w->input.PressPointer(from);
    w.Step();
    for (int k = 1; k <= 3; ++k) {
      float f = static_cast<float>(k) / 3;
      w->input.MovePointer({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      w.Step();
    }
    w->input.ReleasePointer(to);
    w.Step();
  }
  void Place(int piece, int slot) { Drag(pieces[static_cast<size_t>(piece)], SlotScreen(slot)); }

  TestWorld w;
  AssetLibrary lib;
  Camera* cam = nullptr;
  ParticleEmitter* fx = nullptr;
  SprayCombiner* combiner = nullptr;
  Transform* parent = nullptr;
  std::vector<UIRect*> slotRects;
  std::vector<PipePart*> pieces;
};

}  // namespace hue::test
