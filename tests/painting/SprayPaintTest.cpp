/*
 * Puts paint on one road by two routes, particles that fall onto a collider and a pointer pressed
 * under an overhead camera, and reads the result back from the road's shown texture. Both fixtures
 * add a box collider to the fixture's road, then step the world once before a test begins. The
 * spray tests send single particles and follow LastPos, the point of the last accepted hit, to
 * tell accepted hits from refused ones. The pointer tests turn world points into screen points and
 * compare counts of painted texels between frames.
 */
#include "painting/SprayPaint.h"

#include <gtest/gtest.h>

#include "PaintFixture.h"
#include "game/GameTypes.h"
#include "painting/MousePainter.h"
#include "platform/core/Layers.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "player/Player.h"

namespace hue::test {
namespace {

class SprayPaintTest : public PaintFixture {
 protected:
  SprayPaintTest() {
    RegisterGameTypes();
    road = Road();
    auto* box = road->gameObject().AddComponent<BoxCollider>();
    box->size = {4, 0.1f, 20};
    // With a height of 0.1, a centre at -0.05 puts the box's top face at y = 0, level with the
    // road plane, so a particle strikes at the height of the surface it paints.
    box->center = {0, -0.05f, 0};
    SceneObject& runner = w->CreateObject("Runner");
    player = runner.AddComponent<Player>();
    player->SprayColor = Color(0, 0, 1, 1);
    player->SprayPower = 2;
    SceneObject& e = w->CreateObject("Spray");
    emitter = e.AddComponent<ParticleEmitter>();
    // No play on awake and a rate of 0 leave Emit as the source of particles, so each HitAt stands
    // for a single hit.
    emitter->playOnAwake = false;
    emitter->rateOverTime = 0;
    // Five seconds outlasts the 60 frames HitAt waits, so a particle that is gone by then has
    // struck and not merely aged out.
    emitter->startLifetime = MinMax(5.0f);
    emitter->gravityModifier = 1;
    emitter->collides = true;
    emitter->collisionMask = LayerMask(Layers::kAll);
    spray = e.AddComponent<SprayPaint>();
    spray->Brush = player;  // as the runner hands its own painters
    w.Step();               // the road's first frame
  }

  // One particle dropped from just above p, stepped until it has struck.
  void HitAt(Vec3 p) {
    emitter->transform().SetPosition(p + Vec3{0, 0.2f, 0});
    emitter->Emit(1);
    for (int i = 0; i < 60 && emitter->particleCount() > 0; ++i) w.Step();
    ASSERT_EQ(emitter->particleCount(), 0) << "the particle never struck";
  }
  // Works for the road at the origin only, and p must lie on it (x from -2 to 2, z from -10 to
  // 10), since RoadTexelAt does not clamp.
  Color ShownAt(Vec3 p) {
    int x, y;
    RoadTexelAt(p, x, y);
    return road->extendIslandsRenderTexture->GetPixel(x, y);
  }

  Paintable* road = nullptr;
  Player* player = nullptr;
  ParticleEmitter* emitter = nullptr;
  SprayPaint* spray = nullptr;
};

TEST_F(SprayPaintTest, TheFirstHitPaintsInTheRunnersColour) {
  EXPECT_EQ(spray->part.get(), emitter);
  HitAt({0.5f, 0, 2});
  EXPECT_NEAR(spray->LastPos.x, 0.5f, 1e-3f);
  EXPECT_NEAR(spray->LastPos.z, 2, 1e-3f);
  Color c = ShownAt({0.5f, 0, 2});
  EXPECT_GT(c.a, 0.3f);
  EXPECT_GT(c.b, 0.3f);
  EXPECT_EQ(c.r, 0);
}

TEST_F(SprayPaintTest, StrokesAreSpacedMoreThanHalfAUnitApart) {
  HitAt({0, 0, 0});
  const Vec3 first = spray->LastPos;
  // Along a line from the last stroke: (distance, paints)
  const struct {
    float z;
    bool paints;
  } hits[] = {{0.3f, false}, {0.6f, true}, {1.2f, true}, {1.6f, false}, {2.2f, true}};
  // The last stroke moves along the line: 0.3 is refused, 0.6 paints, 1.2 is 0.6 further and
  // paints, 1.6 is only 0.4 on and is refused, 2.2 is 1.0 from 1.2 and paints. A refused hit must
  // leave LastPos alone, or 0.6 would be measured from 0.3 and refused too.
  for (const auto& h : hits) {
    const Vec3 before = spray->LastPos;
    HitAt({0, 0, first.z + h.z});
    if (h.paints)
      EXPECT_NEAR(spray->LastPos.z, first.z + h.z, 1e-3f) << h.z;
    else
      EXPECT_EQ(spray->LastPos, before) << h.z;
  }
  // Exactly 0.5 from the last stroke is too close (the drop falls straight, so the hit
  // lies exactly half a unit across).
  const Vec3 last = spray->LastPos;
  HitAt({last.x + 0.5f, 0, last.z});
  EXPECT_EQ(spray->LastPos, last);
}

TEST_F(SprayPaintTest, BrushRadiusIsHalfThePowerWithinHalfAndThree) {
  const struct {
    float power, radius;
  } cases[] = {{0.3f, 0.5f}, {1, 0.5f}, {1.5f, 0.75f}, {2, 1}, {8, 3}, {0, 0.5f}, {-4, 0.5f}};
  // Power 1.5 halves to 0.75 and stays; 0.3 halves to 0.15 and is raised to 0.5; 8 halves to 4 and
  // is cut to 3. Zero and negative powers end at the lower limit.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SprayPaint::BrushRadius(c.power), c.radius) << c.power;
  // NaN has to come out as the lower limit too, so no NaN radius reaches a brush.
  EXPECT_FLOAT_EQ(SprayPaint::BrushRadius(std::nanf("")), 0.5f);

  // The radius reaches the texture: power 2 paints 0.9 from the hit, power 1 does not.
  player->SprayPower = 1;
  // Power 1 gives a radius of 0.5, which stops short of 0.9; power 2 gives 1, which covers it. The
  // two hits are 10 units apart, so neither the spacing rule nor the other stroke's paint disturbs
  // the check.
  HitAt({0, 0, -5});
  EXPECT_EQ(ShownAt({0, 0, -5 + 0.9f}).a, 0);
  player->SprayPower = 2;
  HitAt({0, 0, 5});
  EXPECT_GT(ShownAt({0, 0, 5 + 0.9f}).a, 0);
}

TEST_F(SprayPaintTest, ColourIsReadAtEveryStroke) {
  HitAt({0, 0, -4});
  player->SprayColor = Color(1, 0, 0, 1);  // a gate
  HitAt({0, 0, 4});
  EXPECT_GT(ShownAt({0, 0, -4}).b, 0.3f);
  EXPECT_EQ(ShownAt({0, 0, -4}).r, 0);
  EXPECT_GT(ShownAt({0, 0, 4}).r, 0.3f);
  EXPECT_EQ(ShownAt({0, 0, 4}).b, 0);
}

TEST_F(SprayPaintTest, PaintsNothingOffTheGroundWithoutAPlayerOrWhenOff) {
  road->gameObject().tag = "Untagged";
  HitAt({0, 0, 0});
  // This is the value LastPos holds before the first accepted hit, so finding it unchanged shows
  // the hit was refused before the spacing was updated.
  EXPECT_EQ(spray->LastPos, Vec3(-123, -123, -123));
  road->gameObject().tag = "Ground";

  spray->Painting = false;
  HitAt({0, 0, 0});
  EXPECT_EQ(spray->LastPos, Vec3(-123, -123, -123));
  spray->Painting = true;

  // The tag and Painting are back to normal here, so the missing player is the one thing left that
  // can refuse the hit.
  w->Destroy(player->gameObject());
  w.Step();
  ASSERT_FALSE(Player::Main.get());
  HitAt({0, 0, 0});
  EXPECT_EQ(spray->LastPos, Vec3(-123, -123, -123));
  EXPECT_EQ(CountPainted(*road->extendIslandsRenderTexture), 0);
}

TEST_F(SprayPaintTest, WithoutAPaintManagerTheSpacingStillMovesAndNothingBreaks) {
  w->Destroy(manager->gameObject());
  w.Step();
  ASSERT_FALSE(PaintManager::instance.get());
  HitAt({0, 0, 1});
  // The spacing point moves even though no paint lands, so LastPos alone is no proof that a stroke
  // was drawn.
  EXPECT_NEAR(spray->LastPos.z, 1, 1e-3f);
  EXPECT_EQ(CountPainted(*road->extendIslandsRenderTexture), 0);
}

class MousePainterTest : public PaintFixture {
 protected:
  MousePainterTest() {
    road = Road();
    auto* box = road->gameObject().AddComponent<BoxCollider>();
    box->size = {4, 0.1f, 20};
    box->center = {0, -0.05f, 0};
    SceneObject& c = w->CreateObject("Camera");
    c.transform().SetPosition({0, 10, 0});
    c.transform().SetRotation(Quat::Euler({90, 0, 0}));  // straight down
    cam = c.AddComponent<Camera>();
    painter = w->CreateObject("Painter").AddComponent<MousePainter>();
    painter->cam = cam;
    painter->paintColor = Color(0, 1, 0, 1);
    painter->radius = 0.3f;
    w.Step();
  }
  // Lets the tests aim at world points whatever the screen size; the depth in s.z is dropped.
  Vec2 ScreenOf(Vec3 p) {
    Vec3 s = cam->WorldToScreenPoint(p);
    return {s.x, s.y};
  }
  int Painted() { return CountPainted(*road->extendIslandsRenderTexture); }

  Paintable* road = nullptr;
  Camera* cam = nullptr;
  MousePainter* painter = nullptr;
};

TEST_F(MousePainterTest, SingleClickPaintsOncePerPressWhileDragging) {
  painter->mouseSingleClick = true;
  w->input.PressPointer(ScreenOf({0, 0, 1}));
  w.Step();
  EXPECT_NEAR(painter->transform().position().z, 1, 0.05f);
  const int once = Painted();
  EXPECT_GT(once, 0);
  // The new point is 4 units from the first, far beyond the 0.3 radius, so a stroke there would
  // raise the count and could not hide under old paint.
  w->input.MovePointer(ScreenOf({0, 0, -3}));
  w.Step(3);
  EXPECT_EQ(Painted(), once);
  w->input.ReleasePointer(ScreenOf({0, 0, -3}));
  // The release needs a frame of its own, so the painter sees the pointer up before the next
  // press.
  w.Step();
  w->input.PressPointer(ScreenOf({0, 0, -3}));
  w.Step();
  EXPECT_GT(Painted(), once);
}

TEST_F(MousePainterTest, HeldPaintsEveryFrameAndNoCameraPaintsNothing) {
  w->input.PressPointer(ScreenOf({0, 0, 1}));
  w.Step();
  const int first = Painted();
  EXPECT_GT(first, 0);
  w->input.MovePointer(ScreenOf({0, 0, -3}));
  w.Step();
  EXPECT_GT(Painted(), first);

  // The pointer is still held down and moves to bare road, so the lack of a camera is what stops
  // the paint.
  painter->cam = nullptr;
  const int before = Painted();
  w->input.MovePointer(ScreenOf({0, 0, 5}));
  w.Step(2);
  EXPECT_EQ(Painted(), before);
}

}  // namespace
}  // namespace hue::test
