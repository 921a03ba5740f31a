#include "combiner/SprayCombiner.h"
#include "flow/LevelManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combiner/PipePart.h"
#include "combiner/PuzzleFixture.h"
#include "platform/render/PropertyBlock.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace hue {
namespace {

using test::PieceSpec;
using namespace test::pieces;

class SprayCombinerTest : public test::PuzzleFixture {};

// The distance between the points where the view rays through two pixels meet the sphere
// of the camera's height, for the fixture's camera (straight down, 60 degrees, 540 x 960),
// worked out from the pinhole model rather than through the camera.
float ApparentSize(Vec2 a, Vec2 b) {
  auto dir = [](Vec2 p) {
    float t = std::tan(30.0f * kDeg2Rad);
    Vec3 v{(p.x / 540 * 2 - 1) * t * (540.0f / 960.0f), (p.y / 960 * 2 - 1) * t, 1};
    return v.Normalized();
  };
  return 10 * Distance(dir(a), dir(b));
}

TEST_F(SprayCombinerTest, RowFollowsTheApparentSizeOfTheFirstSlotForOneToFourPieces) {
  // Put the size marker where the slot measures d = 0.5: pieces 0.8 big, 1.1 apart.
  Vec2 centre{540.0f / 2 - 195, 480 + kSlotY};
  float lo = 1, hi = 200;
  for (int i = 0; i < 60; ++i) {
    float mid = (lo + hi) / 2;
    (ApparentSize(centre, {centre.x + mid, centre.y}) < 0.5f ? lo : hi) = mid;
  }
  MakeScene(4, lo);
  parent->SetRotation(Quat::Euler({0, 30, 0}));
  parent->SetLocalScale({2, 2, 2});
  combiner->Init();

  for (int n = 1; n <= 4; ++n) {
    for (PipePart* p : pieces) w->Destroy(p->gameObject());
    pieces.clear();
    AddPieces(std::vector<PieceSpec>(static_cast<size_t>(n), PieceSpec{A, 1}));
    w.Step();  // the doomed pieces of the last round are still in the scene this frame
    ASSERT_EQ(pieces.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
      const PipePart* p = pieces[static_cast<size_t>(k)];
      Vec3 expected = parent->TransformPoint({1.1f * (static_cast<float>(k) - (n - 1) / 2.0f), 0, 0});
      EXPECT_NEAR(Distance(p->StartPos, expected), 0, 2e-4f);
      EXPECT_NEAR(p->transform().localScale().x, 0.8f, 1e-4f);
      EXPECT_NEAR(p->transform().localScale().z, 0.8f, 1e-4f);
    }
  }
  // And the pieces settle where the row puts them.
  w.Run(2);
  EXPECT_NEAR(Distance(pieces[0]->transform().position(), pieces[0]->StartPos), 0, 1e-3f);
}

TEST_F(SprayCombinerTest, InitGivesOneEmptyEntryPerSlotAndNothingRunsBeforeIt) {
  MakeScene(3);
  AddPieces({{X, 2}});
  w->input.PressPointer({270, 240});
  w.Step(3);  // not set up yet: no layout, no pick, no crash
  EXPECT_EQ(combiner->selectedPart(), nullptr);
  EXPECT_TRUE(combiner->GridStatus.empty());
  combiner->Init();
  ASSERT_EQ(combiner->GridStatus.size(), 3u);
  for (const auto& g : combiner->GridStatus) EXPECT_FALSE(g);
  EXPECT_EQ(combiner->CurrentOutput, 1);
  EXPECT_NEAR(fx->rateOverTime, 68.8f, 1e-3f);  // lerp(60, 500, 1 / 50)
  EXPECT_NEAR(fx->velocityOverLifetime.z.min, 0.1f, 1e-5f);
  EXPECT_NEAR(fx->velocityOverLifetime.z.max, -0.1f, 1e-5f);
  EXPECT_EQ(fx->velocityOverLifetime.x, MinMax(15, 12));
  EXPECT_EQ(fx->velocityOverLifetime.y, MinMax(0, 0));
}

TEST_F(SprayCombinerTest, OutputAppliesTheSlotsLeftToRightOnTheRunningInteger) {
  struct Case {
    const char* name;
    int slots;
    std::vector<PieceSpec> pieces;
    std::vector<int> slotOfPiece;  // -1: left in the row
    int output;
  };
  const Case cases[] = {
      {"x3 then +2", 2, {{X, 3}, {A, 2}}, {0, 1}, 5},
      {"+2 then x3", 2, {{X, 3}, {A, 2}}, {1, 0}, 9},
      {"a single /2 truncates", 1, {{D, 2}}, {0}, 0},
      {"-6 then /2 goes toward zero", 2, {{S, 6}, {D, 2}}, {0, 1}, -2},
      {"+6 then /-2 goes toward zero", 2, {{A, 6}, {D, -2}}, {0, 1}, -3},
      {"x-4 then -3", 2, {{X, -4}, {S, 3}}, {0, 1}, -7},
      {"an empty slot between two is skipped", 3, {{X, 4}, {A, 1}}, {0, 2}, 5},
      {"a piece left in the row counts for nothing", 2, {{A, 9}, {X, 5}}, {-1, 0}, 5},
      {"four kinds", 4, {{A, 9}, {D, 4}, {X, 7}, {S, 1}}, {0, 1, 2, 3}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.Reset();
    slotRects.clear();
    pieces.clear();
    Build(c.slots, c.pieces);
    for (size_t i = 0; i < c.pieces.size(); ++i)
      if (c.slotOfPiece[i] >= 0) Place(static_cast<int>(i), c.slotOfPiece[i]);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(pieces[i]->Attached, c.slotOfPiece[i] >= 0);
      EXPECT_EQ(pieces[i]->GridPos, c.slotOfPiece[i]);
      if (c.slotOfPiece[i] >= 0) {
        EXPECT_EQ(combiner->GridStatus[static_cast<size_t>(c.slotOfPiece[i])], pieces[i]);
      }
    }
    EXPECT_EQ(combiner->CurrentOutput, c.output);
  }
}

TEST_F(SprayCombinerTest, PreviewFollowsTheOutput) {
  struct Case {
    PieceSpec piece;
    float rate, spread;
  };
  const Case cases[] = {{{X, 25}, 280, 2.5f}, {{X, 50}, 500, 5}, {{X, 80}, 500, 5}, {{S, 1}, 60, 0}, {{S, 9}, 60, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.piece.type)) + " " + std::to_string(c.piece.value));
    w.Reset();
    slotRects.clear();
    pieces.clear();
    Build(1, {c.piece});
    Place(0, 0);
    EXPECT_NEAR(fx->rateOverTime, c.rate, 1e-3f);
    EXPECT_NEAR(fx->velocityOverLifetime.z.min, c.spread, 1e-5f);
    EXPECT_NEAR(fx->velocityOverLifetime.z.max, -c.spread, 1e-5f);
    EXPECT_EQ(fx->velocityOverLifetime.x, MinMax(15, 12));
  }
}

TEST_F(SprayCombinerTest, DropSnapsToTheNearestFreeSlotWithinOneHundredPixels) {
  Build(3, {{X, 2}, {A, 3}, {S, 1}});
  // Slots stand 130 px apart.
  Drag(pieces[0], {SlotScreen(1).x, SlotScreen(1).y + 99});
  EXPECT_TRUE(pieces[0]->Attached);
  EXPECT_EQ(pieces[0]->GridPos, 1);
  EXPECT_EQ(combiner->CurrentOutput, 2);

  // Right on the occupied slot, its free neighbours 130 px off: no slot, back to the row.
  Drag(pieces[1], SlotScreen(1));
  EXPECT_FALSE(pieces[1]->Attached);
  EXPECT_EQ(pieces[1]->GridPos, -1);
  EXPECT_EQ(combiner->CurrentOutput, 2);  // unchanged: the piece was not placed before
  w.Run(1.5f);
  EXPECT_NEAR(Distance(pieces[1]->transform().position(), pieces[1]->StartPos), 0, 1e-2f);

  // Near the occupied slot, 90 px from a free one: that one.
  Drag(pieces[1], {SlotScreen(1).x + 40, SlotScreen(1).y});
  EXPECT_TRUE(pieces[1]->Attached);
  EXPECT_EQ(pieces[1]->GridPos, 2);
  EXPECT_EQ(combiner->GridStatus[2], pieces[1]);
  EXPECT_EQ(combiner->CurrentOutput, 5);

  // Just beyond the radius of the last free slot, and right on its edge.
  for (float off : {101.0f, 100.0f}) {
    const Vec2 at{SlotScreen(0).x - off, SlotScreen(0).y};
    ASSERT_EQ(Distance(Vec3{at.x, at.y, 0}, Vec3{SlotScreen(0).x, SlotScreen(0).y, 0}), off);
    Drag(pieces[2], at);
    EXPECT_FALSE(pieces[2]->Attached) << off;
    EXPECT_FALSE(combiner->GridStatus[0]) << off;
  }
  Drag(pieces[2], {SlotScreen(0).x - 99, SlotScreen(0).y});
  EXPECT_EQ(pieces[2]->GridPos, 0);
  EXPECT_EQ(combiner->CurrentOutput, 3);  // -1, x2, +3
}

TEST_F(SprayCombinerTest, EquallyNearSlotsGoToTheEarlierOne) {
  Build(2, {{X, 2}});
  Vec2 a = SlotScreen(0), b = SlotScreen(1);
  Vec2 mid{(a.x + b.x) / 2, a.y};
  ASSERT_EQ(mid.x - a.x, b.x - mid.x);  // a true tie
  Drag(pieces[0], mid);
  EXPECT_EQ(pieces[0]->GridPos, 0);
}

TEST_F(SprayCombinerTest, PressPicksAPieceThroughThePickRayAndTheDragCarriesIt) {
  Build(2, {{X, 2}, {A, 3}});
  PipePart* p = pieces[1];
  Vec2 at = PieceScreen(p);
  w->input.PressPointer(at);
  w.Step();
  EXPECT_EQ(combiner->selectedPart(), p);
  EXPECT_TRUE(p->Holded);
  EXPECT_FALSE(p->Attached);
  EXPECT_GT(p->animTime(), 0.9f);

  // A long frame carries it all the way: it sits under the pointer, at its own depth.
  float depth = cam->WorldToScreenPoint(p->transform().position()).z;
  Vec2 to{at.x + 60, at.y + 80};
  w->input.MovePointer(to);
  w->Step(0.05f);
  Vec3 s = cam->WorldToScreenPoint(p->transform().position());
  EXPECT_NEAR(s.x, to.x, 1e-2f);
  EXPECT_NEAR(s.y, to.y, 1e-2f);
  EXPECT_NEAR(s.z, depth, 1e-3f);
  EXPECT_NEAR(Distance(p->transform().position(), p->TargetAttachPos), 0, 1e-4f);

  // A short frame covers a third of the way (dt x 20).
  Vec3 before = p->transform().position();
  w->input.MovePointer({to.x - 90, to.y});
  w.Step();
  Vec3 target = p->TargetAttachPos;
  EXPECT_NEAR(Distance(p->transform().position(), Lerp(before, target, 20.0f / 60.0f)), 0, 1e-4f);
  // The other piece stays in its row meanwhile.
  EXPECT_NEAR(Distance(pieces[0]->transform().position(), pieces[0]->StartPos), 0, 1e-2f);

  // Released over a slot: placed, at height 0 at once, then on to the slot's point.
  w->input.MovePointer(SlotScreen(0));
  w.Step();
  w->input.ReleasePointer(SlotScreen(0));
  w.Step();
  EXPECT_EQ(combiner->selectedPart(), nullptr);
  EXPECT_FALSE(p->Holded);
  EXPECT_TRUE(p->Attached);
  EXPECT_EQ(p->GridPos, 0);
  EXPECT_EQ(combiner->CurrentOutput, 4);
  w.Run(1.5f);
  Vec2 rest = PieceScreen(p);
  EXPECT_NEAR(rest.x, SlotScreen(0).x, 0.5f);
  EXPECT_NEAR(rest.y, SlotScreen(0).y, 0.5f);
}

TEST_F(SprayCombinerTest, SnappedDropPutsThePieceAtHeightZeroOnTheReleaseFrame) {
  Build(1, {{X, 2}});
  PipePart* p = pieces[0];
  w->input.PressPointer(PieceScreen(p));
  w.Step();
  // Lift it off the ground; its own easing is held still so only the drop moves it.
  p->transform().SetPosition(p->transform().position() + Vec3{0, 0.7f, 0});
  p->SetEnabled(false);
  w->input.ReleasePointer(SlotScreen(0));
  w.Step();
  ASSERT_TRUE(p->Attached);
  EXPECT_EQ(p->transform().position().y, 0);
  EXPECT_NEAR(p->TargetAttachPos.y, 0.7f, 1e-3f);  // it travels on to the slot's point at its depth
}

TEST_F(SprayCombinerTest, PressOnNothingSelectsNothing) {
  Build(2, {{X, 2}});
  Vec3 home = pieces[0]->transform().position();
  w->input.PressPointer({20, 900});
  w.Step();
  w->input.MovePointer(SlotScreen(0));
  w.Step();
  w->input.ReleasePointer(SlotScreen(0));
  w.Step();
  EXPECT_EQ(combiner->selectedPart(), nullptr);
  EXPECT_FALSE(pieces[0]->Holded);
  EXPECT_FALSE(pieces[0]->Attached);
  EXPECT_FALSE(combiner->GridStatus[0]);
  EXPECT_NEAR(Distance(pieces[0]->transform().position(), home), 0, 1e-3f);
}

TEST_F(SprayCombinerTest, PickingAPlacedPieceFreesItsSlotAtThePress) {
  Build(2, {{X, 3}, {A, 2}});
  Place(0, 0);
  Place(1, 1);
  ASSERT_EQ(combiner->CurrentOutput, 5);
  w.Run(1);
  w->input.PressPointer(PieceScreen(pieces[0]));
  w.Step();
  EXPECT_FALSE(combiner->GridStatus[0]);
  EXPECT_EQ(pieces[0]->GridPos, -1);
  EXPECT_FALSE(pieces[0]->Attached);
  EXPECT_EQ(combiner->CurrentOutput, 3);  // only +2 left
  // Dropped far from any slot it goes home; the output stays without it.
  w->input.ReleasePointer({270, 100});
  w.Step();
  EXPECT_EQ(combiner->CurrentOutput, 3);
  w.Run(1.5f);
  EXPECT_NEAR(Distance(pieces[0]->transform().position(), pieces[0]->StartPos), 0, 1e-2f);
}

TEST_F(SprayCombinerTest, AttachAnimationRunsOnPickAndOnAChangeOfPlace) {
  Build(1, {{X, 3}});
  PipePart* p = pieces[0];
  auto* skin = p->gameObject().GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skin);
  Place(0, 0);
  w.Run(0.6f);
  float placed = skin->GetBlendShapeWeight(0);
  EXPECT_GT(placed, 90);
  EXPECT_LE(p->animTime(), 0);

  // The pick eases it back toward 0 for about half a second, then it stops.
  w->input.PressPointer(PieceScreen(p));
  w.Step();
  w.Run(0.6f);
  float lifted = skin->GetBlendShapeWeight(0);
  EXPECT_LT(lifted, 10);
  EXPECT_LE(p->animTime(), 0);
  // Dropped back in the row: no new easing.
  w->input.ReleasePointer({270, 100});
  w.Step();
  EXPECT_LE(p->animTime(), 0);
  w.Run(0.5f);
  EXPECT_EQ(skin->GetBlendShapeWeight(0), lifted);
}

TEST_F(SprayCombinerTest, NextButtonWaitsForEveryPieceOrEverySlot) {
  struct Case {
    const char* name;
    int slots, pieces;
    std::vector<int> placeIn;  // slots for pieces 0, 1, ...
    bool starts;
  };
  const Case cases[] = {
      {"two pieces, three slots, one placed", 3, 2, {0}, false},
      {"two pieces, three slots, both placed", 3, 2, {0, 2}, true},
      {"three pieces, two slots, both filled", 2, 3, {0, 1}, true},
      {"three pieces, two slots, one filled", 2, 3, {1}, false},
      {"nothing placed", 2, 2, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.Reset();
    slotRects.clear();
    pieces.clear();
    // A bare level controller (no record, no levels) that the button hands over to.
    auto* levels = w->CreateObject("Levels").AddComponent<LevelManager>();
    ASSERT_EQ(LevelManager::Instance.get(), levels);
    levels->ReadyToPlay = false;
    Build(c.slots, std::vector<PieceSpec>(static_cast<size_t>(c.pieces), PieceSpec{A, 1}));
    for (size_t i = 0; i < c.placeIn.size(); ++i) Place(static_cast<int>(i), c.placeIn[i]);
    SceneObject& hint = w->CreateObject("NextHint");
    hint.SetActive(false);
    combiner->NextHint = &hint;
    EXPECT_EQ(combiner->CanContinue(), c.starts);
    combiner->OnNextButtonClicked();
    EXPECT_EQ(levels->ReadyToPlay, c.starts);
    // A tap that cannot start says so, for a moment.
    EXPECT_EQ(hint.activeSelf(), !c.starts);
    w.Run(combiner->NextHintSeconds + 0.1f);
    EXPECT_FALSE(hint.activeSelf());
  }
}

// The number and the gauge follow the pieces as they move, before they are dropped, and
// the gauge shows the power the run will start with.
TEST_F(SprayCombinerTest, TheOutputAndTheSprayPowerShowLiveAsAPieceMoves) {
  Build(2, {{X, 2}, {A, 3}});
  auto* number = w->CreateObject("Output").AddComponent<Text>();
  auto* gauge = w->CreateObject("Gauge").AddComponent<Image>();
  combiner->OutputText = number;
  combiner->PowerGauge = gauge;
  w.Step();
  EXPECT_EQ(number->text, "= 1");
  EXPECT_FLOAT_EQ(gauge->fillAmount, 0.15f) << "the weakest spray";

  w->input.PressPointer(PieceScreen(pieces[1]));  // +3
  w.Step();
  w->input.MovePointer(SlotScreen(0));
  w.Step();
  w.Step();
  EXPECT_EQ(combiner->CurrentOutput, 1) << "not dropped yet";
  EXPECT_EQ(number->text, "= 4") << "over the slot, the number already counts it";
  w->input.MovePointer({SlotScreen(0).x + 250, SlotScreen(0).y + 300});
  w.Step();
  w.Step();
  EXPECT_EQ(number->text, "= 1") << "away from every slot it counts for nothing";
  w->input.MovePointer(SlotScreen(0));
  w.Step();
  w->input.ReleasePointer(SlotScreen(0));
  w.Step();
  w.Step();
  EXPECT_EQ(number->text, "= 4");

  const struct {
    int output;
    float power;
  } powers[] = {{-7, 0.3f}, {0, 0.3f}, {24, 0.3f}, {25, 1}, {40, 1.6f}, {50, 2}, {500, 2}};
  for (const auto& p : powers) EXPECT_FLOAT_EQ(SprayCombiner::PowerOf(p.output), p.power) << p.output;
}

TEST_F(SprayCombinerTest, RestartColoursEveryPieceByTypeAndEmptiesTheSlots) {
  Build(3, {{X, 2}, {D, 2}, {A, 3}, {S, 4}, {static_cast<MultiplierType>(7), 1}});
  Place(0, 0);
  Place(2, 1);
  ASSERT_EQ(combiner->CurrentOutput, 5);
  // Overrides the piece already carries on that material stay.
  auto* skin0 = pieces[0]->gameObject().GetComponent<SkinnedMeshRenderer>();
  PropertyBlock extra;
  skin0->GetPropertyBlock(extra, 1);
  extra.SetFloat("_Glow", 0.5f);
  skin0->SetPropertyBlock(extra, 1);

  combiner->Restart();
  for (const auto& g : combiner->GridStatus) EXPECT_FALSE(g);
  EXPECT_EQ(combiner->CurrentOutput, 1);
  EXPECT_NEAR(fx->rateOverTime, 68.8f, 1e-3f);
  // The pieces' own fields are the level build's business.
  EXPECT_TRUE(pieces[0]->Attached);

  const Color want[] = {combiner->MultiplyColor, combiner->DivideColor, combiner->AddColor, combiner->SubstractColor,
                        combiner->SubstractColor};
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto* skin = pieces[i]->gameObject().GetComponent<SkinnedMeshRenderer>();
    PropertyBlock got;
    skin->GetPropertyBlock(got, 1);
    EXPECT_EQ(got.GetColor("_BaseColor"), want[i]) << "piece " << i;
    PropertyBlock body;
    skin->GetPropertyBlock(body, 0);
    EXPECT_FALSE(body.HasProperty("_BaseColor")) << "piece " << i;
  }
  PropertyBlock kept;
  skin0->GetPropertyBlock(kept, 1);
  EXPECT_EQ(kept.GetFloat("_Glow"), 0.5f);
}

TEST_F(SprayCombinerTest, TemplateBindsFieldsAndTheNextButton) {
  // A bare level controller that the bound button hands over to.
  auto* levels = w->CreateObject("Levels").AddComponent<LevelManager>();
  ASSERT_EQ(LevelManager::Instance.get(), levels);
  levels->ReadyToPlay = false;
  Template t("scene");
  ASSERT_TRUE(test::Ok(t.Parse(std::string(R"({"name": "Puzzle", "children": [
      {"name": "Cam", "components": [{"type": "Camera"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Slot0", "components": [{"type": "UIRect"}], "children": [{"name": "Size", "components": [{"type": "UIRect"}]}]},
        {"name": "Slot1", "components": [{"type": "UIRect"}]},
        {"name": "Next", "components": [{"type": "UIRect"}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "Combiner", "method": "OnNextButtonClicked"}]}]}]},
      {"name": "Preview", "components": [{"type": "ParticleEmitter"}]},
      {"name": "Combiner", "components": [{"type": "SprayCombiner", "Cam": "Cam",
        "Grids": ["Canvas/Slot0", "Canvas/Slot1"], "SprayPrefFX": "Preview",
        "MultiplyColor": "#FF0000", "DivideColor": "#00FF00", "AddColor": "#0000FF", "SubstractColor": "#FFFF00"}]}]})"),
                               lib)));
  SceneObject* root = test::Must(Instantiate(*w, t, nullptr));
  ASSERT_TRUE(root);
  auto* c = root->transform().Find("Combiner")->gameObject().GetComponent<SprayCombiner>();
  ASSERT_EQ(c->Grids.size(), 2u);
  EXPECT_EQ(c->AddColor, (Color{0, 0, 1, 1}));
  auto* button = root->transform().Find("Canvas/Next")->gameObject().GetComponent<Button>();
  ASSERT_EQ(button->onClick.size(), 1u);
  EXPECT_TRUE(button->onClick[0].bound());
  c->Init();
  EXPECT_EQ(c->GridStatus.size(), 2u);
  EXPECT_EQ(c->CurrentOutput, 1);
  // No piece waits for a slot, so the click through the template's binding starts the run.
  button->Click();
  EXPECT_TRUE(levels->ReadyToPlay);

  Template bad("bad");
  std::string err = test::ErrorOf(
      bad.Parse(std::string(R"({"name": "B", "components": [{"type": "SprayCombiner", "Grid": []}]})"), lib));
  EXPECT_NE(err.find("Grid"), std::string::npos) << err;
}

}  // namespace
}  // namespace hue
