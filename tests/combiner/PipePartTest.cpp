/*
 * Checks the arithmetic of a puzzle piece and the behaviour of the piece object itself. The
 * arithmetic is a plain table over ApplyMultiplier. The other tests instantiate pieces from the
 * game's template and step the world, watching the label, the easing toward a resting place and
 * the blend shape animation. The last test builds a whole puzzle through the shared fixture and
 * measures the pieces on screen.
 */
#include "combiner/PipePart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "combiner/PuzzleFixture.h"
#include "platform/core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Text.h"
#include "support/GameLayers.h"

namespace hue {
namespace {

using test::PieceSpec;
using namespace test::pieces;

// Results outside the int32 range are clamped instead of wrapping: 100000 x 100000 gives the
// maximum, and so does the minimum divided by -1, whose true result is one too large. Division
// drops the fraction toward zero, so -5 / 2 is -2 and not -3. A zero divisor or an unknown
// operation returns the input unchanged.
TEST(MultiplierTest, EachOperationOnTheRunningInteger) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t in;
    MultiplierType type;
    int32_t value, out;
  };
  const Case cases[] = {
      {1, X, 2, 2},
      {5, X, -3, -15},
      {1, D, 2, 0},
      {-5, D, 2, -2},
      {7, D, -2, -3},
      {-7, D, -2, 3},
      {1, A, 10, 11},
      {1, S, 5, -4},
      {-4, S, -6, 2},
      {9, D, 0, 9},  // a zero divisor the level files should have refused
      {100000, X, 100000, kMax},
      {kMin, D, -1, kMax},
      {kMin, S, 1, kMin},
      {kMax, A, 1, kMax},
      {3, static_cast<MultiplierType>(9), 4, 3},  // no such operation: nothing changes
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyMultiplier(c.in, c.type, c.value), c.out) << c.in << " " << MultiplierSign(c.type) << " " << c.value;
}

class PipePartTest : public test::PuzzleFixture {
 protected:
  // Makes one piece from the template with no parent, so `at` is its world position. Type and
  // value are set before any step because the piece writes its label on its first frame.
  PipePart* Lone(PieceSpec piece, Vec3 at = {}) {
    auto t = test::Must(lib.LoadTemplate("objects/MultiplierPiece"));
    EXPECT_TRUE(t);
    SceneObject* o = test::Must(Instantiate(*w, *t, at, Quat{}, nullptr));
    EXPECT_TRUE(o);
    auto* p = o->GetComponent<PipePart>();
    p->Type = piece.type;
    p->Value = piece.value;
    return p;
  }
};

TEST_F(PipePartTest, LabelShowsSignAndValueFromItsFirstFrame) {
  struct Case {
    PieceSpec piece;
    const char* label;
  };
  // The sign comes from the type and the value keeps its own minus, so adding -4 reads "+-4". A
  // type outside the four shows the minus sign.
  const Case cases[] = {{{S, 5}, "-5"}, {{A, 10}, "+10"}, {{X, 2}, "x2"},
                        {{D, 3}, "/3"}, {{A, -4}, "+-4"}, {{static_cast<MultiplierType>(6), 7}, "-7"}};
  for (const Case& c : cases) {
    PipePart* p = Lone(c.piece);
    auto* text = p->gameObject().GetComponentInChildren<Text>();
    ASSERT_TRUE(text);
    w.Step();
    EXPECT_EQ(text->text, c.label);
  }
}

TEST_F(PipePartTest, RestsAtItsStartOrSlotAndLeavesAHeldPieceAlone) {
  PipePart* p = Lone({X, 2}, {1, 0, 2});
  w.Step();
  EXPECT_EQ(p->StartPos, Vec3(1, 0, 2));  // its place at its first frame
  EXPECT_EQ(p->transform().position(), Vec3(1, 0, 2));

  // In the row it eases home by dt x 10 a frame.
  p->StartPos = {4, 0, 2};
  w.Step();
  // One frame covers 10/60 of the 3 units to the new StartPos, so x goes from 1 to 1.5.
  EXPECT_NEAR(p->transform().position().x, 1 + 3.0f * 10 / 60, 1e-5f);
  // The share is 0.1 x 10 = 1, so the piece lands exactly on StartPos and can be compared without
  // a tolerance.
  w->Step(0.1f);  // a long frame arrives at once
  EXPECT_EQ(p->transform().position(), Vec3(4, 0, 2));

  // Placed, it heads for its slot's point instead.
  p->Attached = true;
  p->TargetAttachPos = {4, 0, -1};
  w.Run(1.5f);
  EXPECT_NEAR(Distance(p->transform().position(), p->TargetAttachPos), 0, 1e-4f);

  // Held, only the combiner moves it.
  p->Holded = true;
  // Neither placed nor at its StartPos, the piece would ease back to the row if it were not held.
  // That makes standing still a real check.
  p->Attached = false;
  Vec3 here = p->transform().position();
  w.Run(0.5f);
  EXPECT_EQ(p->transform().position(), here);
}

TEST_F(PipePartTest, AnimateEasesTheBlendShapeForAboutHalfASecond) {
  PipePart* p = Lone({A, 1});
  auto* skin = p->gameObject().GetComponent<SkinnedMeshRenderer>();
  w.Run(0.5f);  // smoothed frame time settles at dt
  EXPECT_EQ(skin->GetBlendShapeWeight(0), 0);

  p->Attached = true;
  p->Animate();
  w.Step();
  float sdt = w->time.smoothDeltaTime;
  // The weight moves by sdt x 15 of the way to its goal, which is 100 for a placed piece: a
  // quarter, so 25 after the first frame.
  EXPECT_NEAR(skin->GetBlendShapeWeight(0), 100 * sdt * 15, 1e-3f);
  // Animate sets the timer to 1, and it runs down at twice the frame time.
  EXPECT_NEAR(p->animTime(), 1 - 2 * sdt, 1e-5f);
  int frames = 1;
  // The frame limit keeps a timer that never runs out from hanging the test.
  while (p->animTime() > 0 && frames < 1000) {
    w.Step();
    ++frames;
  }
  EXPECT_EQ(frames, 30);  // 1 / (2 x 1/60)
  float settled = skin->GetBlendShapeWeight(0);
  EXPECT_GT(settled, 99);
  w.Run(0.5f);
  EXPECT_EQ(skin->GetBlendShapeWeight(0), settled);  // stops with the timer

  // Unplaced, the goal is 0. The same 30 frames leave 0.75 to the power 30 of the weight, well
  // under 1.
  p->Attached = false;
  p->Animate();
  w.Run(0.6f);
  EXPECT_LT(skin->GetBlendShapeWeight(0), 1);
}

TEST_F(PipePartTest, TemplateCarriesWhatThePuzzleNeeds) {
  PipePart* p = Lone({X, 2});
  SceneObject& o = p->gameObject();
  EXPECT_EQ(o.layer, GameLayers::kPipePart);
  auto* skin = o.GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skin);
  ASSERT_TRUE(skin->mesh);
  EXPECT_GE(skin->mesh->blendShapeCount(), 1);
  // Material 1 is the one the combiner's Restart colours by type, so the mesh needs a second
  // submesh with something in it to draw.
  EXPECT_GE(skin->materialCount(), 2);
  ASSERT_GE(skin->mesh->subMeshCount(), 2);
  EXPECT_GT(skin->mesh->submeshes[1].indexCount, 0);
  auto* box = o.GetComponent<BoxCollider>();
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->isTrigger);
  EXPECT_TRUE(o.GetComponentInChildren<Text>());
  // Placed, the coloured top sinks into its slot.
  std::vector<Vec3> rest, pressed;
  skin->GetDrawnPositions(rest);
  // Blend shape 0 is the one Animate drives, and 100 is its goal for a placed piece.
  skin->SetBlendShapeWeight(0, 100);
  skin->GetDrawnPositions(pressed);
  float restTop = -1e9f, pressedTop = -1e9f;
  for (const Vec3& v : rest) restTop = std::max(restTop, v.y);
  for (const Vec3& v : pressed) pressedTop = std::max(pressedTop, v.y);
  EXPECT_LT(pressedTop, restTop - 0.1f);
}

TEST_F(PipePartTest, FourPiecesInTheRowEachOfferAThumbSizedHitArea) {
  // Slots 110 px wide with the size marker on the slot's edge, 55 px out.
  Build(4, {{X, 2}, {D, 2}, {A, 3}, {S, 1}});
  Physics& physics = w->System<Physics>();
  float prevRight = -1e9f;
  for (PipePart* p : pieces) {
    auto* box = p->gameObject().GetComponent<BoxCollider>();
    Aabb b = box->bounds();
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose min or max on x, y and z, which gives the eight corners of
      // the box. Their extent on screen is the area a finger can hit.
      Vec3 corner{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
      Vec3 s = cam->WorldToScreenPoint(corner);
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    EXPECT_GE(x1 - x0, 48);
    EXPECT_GE(y1 - y0, 48);
    // Relies on the pieces being listed from left to right. The very low start value lets the
    // first one pass.
    EXPECT_GT(x0, prevRight + 10);  // room between neighbours
    EXPECT_LT(y1, 480);             // in the thumb's half of the screen
    prevRight = x1;
    // A press 23 px off the centre in any direction still takes the piece.
    Vec2 c = PieceScreen(p);
    // 23 px is just inside half of the 48 px minimum width and height checked above.
    for (Vec2 off : {Vec2{23, 0}, Vec2{-23, 0}, Vec2{0, 23}, Vec2{0, -23}}) {
      Ray ray = cam->ScreenPointToRay({c.x + off.x, c.y + off.y, 0});
      RaycastHit hit;
      ASSERT_TRUE(physics.Raycast(ray.origin, ray.direction, 100, Layers::Bit(GameLayers::kPipePart), hit));
      // The nearest hit must belong to this piece, so a neighbour's box reaching over it would
      // fail here.
      EXPECT_EQ(&hit.collider->gameObject(), &p->gameObject());
    }
  }
}

}  // namespace
}  // namespace hue
