#include "camera/CameraView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "support/GameLayers.h"
#include "testing/Near.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::Near;

constexpr float kTol = 1e-4f;
constexpr float kSdt = test::TestWorld::kDt;  // fixed dt keeps the smoothed time equal to it

// GoogleTest builds a new fixture for each test, so view fields set in one test don't reach the
// next. Tests that never place the target count on it starting at the origin.
class CameraViewTest : public ::testing::Test {
 protected:
  Transform& Target() { return target.transform(); }
  Transform& ViewPose() { return view->transform(); }
  // A solid box on `layer` (Default unless told), registered with physics at once.
  BoxCollider& Box(Vec3 center, Vec3 size, int layer = Layers::kDefault, bool trigger = false) {
    SceneObject& o = w->CreateObject("Wall");
    o.layer = layer;
    o.transform().SetPosition(center);
    auto* b = o.AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return *b;
  }

  // Must stay the first member: the initialisers of the next two create their objects in this
  // world, and members are built in declaration order.
  test::TestWorld w;
  SceneObject& target = w->CreateObject("Runner");
  CameraView* view = w->CreateObject("View").AddComponent<CameraView>();
};

// Target at (1, 2, 3) turned a quarter to the right: its forward is world +x.
struct OffsetCase {
  const char* name;
  bool align;
  float zoom;
  Vec3 expected;
};

// The zoom scales the whole offset before the target's position is added. A quarter turn to the
// right takes (0, 2, -5) to (-5, 2, 0), so the aligned view stands at (1, 2, 3) + (-5, 2, 0) =
// (-4, 4, 3). With zoom 2 the turned offset is (-10, 4, 0), which gives (-9, 6, 3).
TEST_F(CameraViewTest, OffsetTurnsWithTheTargetOnlyWhenAlignedAndScalesWithZoom) {
  const OffsetCase cases[] = {
      {"world axes", false, 1, {1, 4, -2}},
      {"world axes zoomed", false, 2, {1, 6, -7}},
      {"aligned", true, 1, {-4, 4, 3}},
      {"aligned zoomed", true, 2, {-9, 6, 3}},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    Target().SetPositionAndRotation({1, 2, 3}, Quat::Euler({0, 90, 0}));
    view->Offset = {0, 2, -5};
    view->AlignTargetDirection = c.align;
    view->Zoom = c.zoom;
    // The same view is activated again for each case, so this also shows that Activate starts
    // afresh from the current fields.
    view->Activate(target);
    EXPECT_TRUE(Near(ViewPose().position(), c.expected));
    w.Step();  // the frame update lands on the same placement
    EXPECT_TRUE(Near(ViewPose().position(), c.expected));
  }
}

TEST_F(CameraViewTest, UnalignedFrameUpdateTurnsTheOffsetByDirectionMultiplierButActivateDoesNot) {
  // The 45 degree turn is there to be ignored. An update that used the target's own rotation would
  // land near (-2.83, 1, -2.83) instead of (-4, 1, 0).
  Target().SetPositionAndRotation({0, 0, 0}, Quat::Euler({0, 45, 0}));
  view->Offset = {0, 1, -4};
  view->DirectionMultiplier = {1, 0, 0};  // looking along +x: behind is -x
  view->Activate(target);
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 1, -4)));
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(-4, 1, 0)));
}

// With the three follow flags off, the target's position drops out but its rotation still counts:
// (0, 1, -2) times 3 is (0, 3, -6), and the quarter turn makes that (-6, 3, 0). Moving the target
// afterwards changes nothing.
TEST_F(CameraViewTest, WithNoFollowedAxisThePlacementIsTheTurnedZoomedOffsetFromTheOrigin) {
  Target().SetPositionAndRotation({7, 8, 9}, Quat::Euler({0, 90, 0}));
  view->FollowX = view->FollowY = view->FollowZ = false;
  view->AlignTargetDirection = true;
  view->Offset = {0, 1, -2};
  view->Zoom = 3;
  view->Activate(target);
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(-6, 3, 0)));
  Target().SetPosition({-20, 5, 40});
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(-6, 3, 0)));
}

// With y unflagged, Activate takes (1, 2, 3) + (0, 5, -1) = (1, 7, 2) and zeroes y, losing the
// offset's height as well. The frame update zeroes the target's y first, so the offset's 5
// survives: (1, 0, 3) + (0, 5, -1) = (1, 5, 2).
TEST_F(CameraViewTest, FollowsOnlyTheFlaggedAxes) {
  Target().SetPosition({1, 2, 3});
  view->FollowY = false;
  view->Offset = {0, 5, -1};
  view->Activate(target);
  // Activate masks after adding the offset, the frame update before it.
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(1, 0, 2)));
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(1, 5, 2)));
  Target().SetPosition({4, 10, 30});
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(4, 5, 29)));
}

TEST_F(CameraViewTest, SmoothFollowGlidesByFiveTimesSdtPerFrame) {
  view->SmoothFollow = true;
  view->SmoothFollowSpeed = 2;
  view->Activate(target);  // at the origin
  Target().SetPosition({0, 0, 30});
  w.Step();
  // The share of the remaining distance covered in one frame is sdt x 5 x speed. At 60 frames a
  // second that is 1/6, so the first step goes 5 of the 30 units, and later steps shrink with what
  // is left.
  EXPECT_NEAR(ViewPose().position().z, 30 * kSdt * 5 * 2, kTol);
  w.Run(3);
  EXPECT_NEAR(ViewPose().position().z, 30, 1e-3f);
}

// The view stands at (2, 3, 10) + (0, 4, -8) = (2, 7, 2) until alignment is switched on. The
// target's quarter turn has no effect on either offset before that.
TEST_F(CameraViewTest, LookAtTurnsTowardsTheMaskedLookPoint) {
  Target().SetPositionAndRotation({2, 3, 10}, Quat::Euler({0, 90, 0}));
  view->LookAt = true;
  view->LookAtY = false;
  view->LookAtOffset = {0, 1, 0};
  view->Offset = {0, 4, -8};
  view->Activate(target);
  // Activate: (target + offset) masked, so the look point is (2, 0, 10).
  EXPECT_TRUE(Near(ViewPose().forward(), (Vec3(2, 0, 10) - Vec3(2, 7, 2)).Normalized()));
  w.Step();
  // Frame update: the masked target plus the offset, so (2, 1, 10).
  EXPECT_TRUE(Near(ViewPose().forward(), (Vec3(2, 1, 10) - Vec3(2, 7, 2)).Normalized()));

  view->AlignTargetDirection = true;  // the look offset now turns with the target
  view->LookAtOffset = {0, 0, 1};
  w.Step();
  // The quarter turn takes the offset (0, 4, -8) to (-8, 4, 0) and the look offset (0, 0, 1) to
  // (1, 0, 0). The look point is then the masked target (2, 0, 10) plus (1, 0, 0).
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(-6, 7, 10)));
  EXPECT_TRUE(Near(ViewPose().forward(), (Vec3(3, 0, 10) - Vec3(-6, 7, 10)).Normalized()));
}

TEST_F(CameraViewTest, SmoothLookAtTurnsGraduallyAndSettles) {
  Target().SetPosition({0, 0, 10});
  view->LookAt = true;
  view->SmoothLookAt = true;
  // Keeping x out of the follow means the target's sideways move changes only the wanted
  // direction, not the view's place, so the turn can be measured alone.
  view->FollowX = false;  // the view stays at the origin
  view->Offset = {0, 0, -10};
  view->Activate(target);  // at the origin looking along +z
  Target().SetPosition({10, 0, 10});
  w.Step();
  Vec3 wanted = (Vec3(10, 0, 10) - ViewPose().position()).Normalized();
  float first = Dot(ViewPose().forward(), wanted);
  // The wanted direction is 45 degrees to the right, so the dot product starts at about 0.707.
  // After one frame it must have grown but not yet reached 1: a turn has begun without snapping.
  EXPECT_LT(first, 0.999f);
  EXPECT_GT(first, Dot(Vec3::Forward(), wanted));
  w.Run(2);
  EXPECT_TRUE(Near(ViewPose().forward(), (Vec3(10, 0, 10) - ViewPose().position()).Normalized()));
}

// With view and look point in the same place there is no direction to look along. The rotation set
// beforehand has to survive both Activate and the frame update.
TEST_F(CameraViewTest, LookPointAtThePlacementKeepsTheRotation) {
  view->LookAt = true;
  ViewPose().SetRotation(Quat::Euler({0, 30, 0}));
  view->Activate(target);  // no offset: the view stands on its look point
  w.Step();
  Quat q = ViewPose().rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  EXPECT_NEAR(std::fabs(Dot(q, Quat::Euler({0, 30, 0}))), 1, kTol);
  EXPECT_FALSE(std::isnan(q.w));
}

// Phases advance by sdt / frequency; a Cos axis starts at its full amplitude, Sin at 0.
TEST_F(CameraViewTest, SwayFollowsEachAxisWaveform) {
  view->NoiseX = NoiseType::Sin;
  view->NoiseY = NoiseType::Cos;
  view->NoiseZ = NoiseType::None;
  view->NoiseXAmplitude = 1;
  view->NoiseYAmplitude = 2;
  view->NoiseZAmplitude = 3;
  view->NoiseXFrequency = view->NoiseYFrequency = 0.1f;
  view->NoiseZFrequency = 0.1f;
  view->NoiseStrength = 0.5f;
  // Non-zero phases beforehand make the reset by StartNoise visible.
  view->NoiseXTime = view->NoiseYTime = view->NoiseZTime = 4;
  view->Offset = {0, 0, -5};
  view->Activate(target);
  view->StartNoise();
  EXPECT_EQ(view->NoiseXTime, 0);
  w.Step();
  // The frequency field divides, so it acts as a period: a larger value sways more slowly. Here
  // the phase is (1/60) / 0.1, about 0.167, and the sway on each axis is waveform x amplitude x
  // strength.
  float phase = kSdt / 0.1f;
  EXPECT_NEAR(view->NoiseXTime, phase, 1e-6f);
  EXPECT_NEAR(view->NoiseYTime, phase, 1e-6f);
  EXPECT_EQ(view->NoiseZTime, 0);  // no waveform: no phase either
  Vec3 sway{std::sin(phase) * 0.5f, std::cos(phase) * 1.0f, 0};
  EXPECT_TRUE(Near(view->currentNoisePos(), sway));
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 0, -5) + sway));

  // Near phase 0.
  view->NoiseXFrequency = view->NoiseYFrequency = 1e6f;
  view->StartNoise();
  w.Step();
  EXPECT_TRUE(Near(view->currentNoisePos(), Vec3(0, 1, 0)));
}

// NoiseStrength is not set here, so the test rests on its default. The comparison is exact because
// any amplitude times 0 is 0.
TEST_F(CameraViewTest, SwayWithNoStrengthIsZeroWhateverTheAmplitudes) {
  view->NoiseX = view->NoiseY = NoiseType::Cos;
  view->NoiseZ = NoiseType::Sin;
  view->NoiseXAmplitude = view->NoiseYAmplitude = view->NoiseZAmplitude = 10;
  view->NoiseXFrequency = view->NoiseYFrequency = view->NoiseZFrequency = 0.05f;
  view->Activate(target);
  view->StartNoise();
  for (int i = 0; i < 20; ++i) {
    w.Step();
    EXPECT_EQ(view->currentNoisePos(), Vec3::Zero());
  }
}

TEST_F(CameraViewTest, StoppedSwayDecaysBySdtEachFrameWithoutJumping) {
  view->NoiseY = NoiseType::Cos;
  view->NoiseYAmplitude = 1;
  // A huge period pins the cosine at 1, so the sway is steady when it is stopped and the decay
  // starts from a known value.
  view->NoiseYFrequency = 1e6f;
  view->NoiseStrength = 1;
  view->Activate(target);
  view->StartNoise();
  w.Step();
  ASSERT_NEAR(view->currentNoisePos().y, 1, kTol);
  view->StopNoise();
  EXPECT_FALSE(view->UseNoise);
  float last = view->currentNoisePos().y;
  for (int i = 0; i < 30; ++i) {
    w.Step();
    float now = view->currentNoisePos().y;
    // Each frame takes off the share sdt of what is left, so the sway shrinks geometrically and
    // never changes sign. After 30 frames about 0.60 of it remains.
    EXPECT_NEAR(now, last * (1 - kSdt), 1e-6f);
    last = now;
  }
  EXPECT_GT(last, 0);
}

TEST_F(CameraViewTest, SwayAxisWithNoPeriodHoldsInsteadOfGoingNaN) {
  view->NoiseX = NoiseType::Sin;
  view->NoiseXAmplitude = 1;
  // Dividing by this period would make the phase infinite and its sine NaN, which would spread
  // into the view's position. The phase has to stay at 0, leaving the plain offset.
  view->NoiseXFrequency = 0;  // template fault
  view->NoiseStrength = 1;
  view->Offset = {0, 1, -3};
  view->Activate(target);
  view->StartNoise();
  w.Step(5);
  EXPECT_EQ(view->NoiseXTime, 0);
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 1, -3)));
}

TEST_F(CameraViewTest, GeometryBetweenTargetAndPlacementPullsTheViewIn) {
  struct Case {
    const char* name;
    bool useCollision;
    int layer;
    bool trigger;
    Vec3 expected;
  };
  // The first ray starts at the ring point (1, 0, 0) and runs to (0, 0, -10); the wall's
  // face is z = -4.5, reached at x = 0.55.
  const Case cases[] = {
      {"blocked", true, Layers::kDefault, false, {0.55f, 0, -4.5f}},
      {"collision off", false, Layers::kDefault, false, {0, 0, -10}},
      {"wall not in the mask", true, GameLayers::kGrounds, false, {0, 0, -10}},
      {"trigger volume", true, Layers::kDefault, true, {0, 0, -10}},
  };
  view->Offset = {0, 0, -10};
  view->CollisionMask = Layers::Bit(Layers::kDefault);
  view->Activate(target);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The wall is 1 deep around z = -5, which puts its near face at z = -4.5. The ray gets there
    // after 0.45 of its length, so x = 1 - 0.45 = 0.55.
    BoxCollider& wall = Box({0, 0, -5}, {4, 4, 1}, c.layer, c.trigger);
    view->UseCollision = c.useCollision;
    w.Step();
    EXPECT_TRUE(Near(ViewPose().position(), c.expected));
    w->Destroy(wall.gameObject());
    // The wall has to be gone before the next case, or the first one, on the masked layer, would
    // still block the view in the cases that expect a clear path.
    w->FlushDestroyed();
  }
}

TEST_F(CameraViewTest, EmptyCollisionMaskBlocksNothing) {
  Box({0, 0, -5}, {4, 4, 1});
  view->Offset = {0, 0, -10};
  view->UseCollision = true;  // mask left at its default
  view->Activate(target);
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 0, -10)));
}

TEST_F(CameraViewTest, RayHittingAtItsStartLeavesTheViewOnTheRing) {
  // The box's +x face passes through the first ring point (1, 0, 0).
  Box({-1, 0, -1}, {4, 2, 4});
  view->Offset = {0, 0, -10};
  view->UseCollision = true;
  view->CollisionMask = Layers::Bit(Layers::kDefault);
  view->Activate(target);
  w.Step();
  // The hit lies at distance 0 along the ray, so the view stays at the ray's start and does not go
  // on to (0, 0, -10).
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(1, 0, 0)));
}

// Ray 0 starts at the right of the ring, and the top is ray 6, a quarter of the way round, so the
// rays are 15 degrees apart.
TEST_F(CameraViewTest, RingRaysGoRoundTheViewForwardFromItsRightAndStopAtTheFirstHit) {
  // Small blocks under the rays from the top (i = 6) and bottom (i = 18) of the ring,
  // about the centre (0, 0.5, 0) with radius 2; rays run to (0, 0.5, -10).
  Box({0, 2.5f - 0.2f, -1}, {0.1f, 0.1f, 0.1f});
  Box({0, -1.5f + 0.2f, -1}, {0.1f, 0.1f, 0.1f});
  view->Offset = {0, 0.5f, -10};
  view->UseCollision = true;
  view->CollisionMask = Layers::Bit(Layers::kDefault);
  view->CollisionOffset = {0, 0.5f, 0};
  view->CollisionAreaRadius = 2;
  view->Activate(target);
  w.Step();
  Vec3 p = ViewPose().position();
  // Both blocks would stop the view at this same depth, so only the height tells which ray won.
  // The top ray has fallen 2 x 0.095 from 2.5 by then, to 2.31; the bottom one would give -1.31.
  EXPECT_NEAR(p.z, -0.95f, kTol);
  EXPECT_NEAR(p.y, 2.5f - 2 * 0.095f, kTol);  // the top block, reached first
}

// Activate still places a child view from the target: (0, 0, 5) + (0, 2, -4) = (0, 2, 1). After
// that the frame update leaves it alone, and only the parent's move by 3 along x shifts it.
TEST_F(CameraViewTest, ChildViewMovesOnlyWithItsParentAndOnActivate) {
  SceneObject& parent = w->CreateObject("Holder");
  ViewPose().SetParent(&parent.transform());
  view->isChild = true;
  view->Offset = {0, 2, -4};
  Target().SetPosition({0, 0, 5});
  view->Activate(target);
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 2, 1)));
  Target().SetPosition({0, 0, 50});
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 2, 1)));
  parent.transform().SetPosition({3, 0, 0});
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(3, 2, 1)));
}

TEST_F(CameraViewTest, OnlyAnActivatedViewWithALiveTargetMoves) {
  view->Offset = {0, 1, -2};
  // Setting the target field by hand is not enough: the view stays where it was created until
  // Activate has run.
  view->Target = &target;  // bound but never activated
  Target().SetPosition({0, 0, 10});
  w.Step();
  EXPECT_TRUE(Near(ViewPose().position(), Vec3::Zero()));
  EXPECT_FALSE(view->isActiveCam());

  view->Activate(target);
  Vec3 forward = ViewPose().forward();
  EXPECT_TRUE(view->Initialized);
  EXPECT_TRUE(Near(view->DefaultDir, forward));
  for (float z : {20.0f, 30.0f}) {
    Target().SetPosition({0, 0, z});
    w.Step();
    EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 1, z - 2)));
  }

  // The fixture's target reference must not be used past this point. The view's own Target reads
  // as empty once the object is gone, and the view keeps its last placement, z = 30 - 2 = 28.
  w->Destroy(target);
  w.Step(2);
  EXPECT_FALSE(view->Target);
  EXPECT_TRUE(Near(ViewPose().position(), Vec3(0, 1, 28)));
}

// A view that frames what it watches pulls back just far enough that every point stands
// inside its margins on a camera of the screen's shape: not at all when they already do,
// never past its limit, and a tall screen (narrower) needs more than a wide one.
TEST_F(CameraViewTest, ZoomToFrameIsTheLeastPullThatKeepsEveryPointInsideTheMargins) {
  Camera* cam = w->CreateObject("Camera").AddComponent<Camera>();
  Target().SetPosition({0, 0, 60});
  view->Offset = {4.5f, 10, -15};
  view->LookAt = true;
  view->LookAtOffset = {0, 0, -3};
  view->FrameMargins = {0.03f, 0.03f, 0.03f, 0.17f};
  view->MaxZoom = 2.5f;
  view->Activate(target);
  // Seen through the camera standing where the view puts it at `zoom`.
  auto inside = [&](const std::vector<Vec3>& points, float zoom) {
    view->Zoom = zoom;
    view->Activate(target);
    cam->transform().SetPositionAndRotation(ViewPose().position(), ViewPose().rotation());
    for (const Vec3& p : points) {
      const Vec3 v = cam->WorldToViewportPoint(p);
      if (v.z <= 0 || v.x < 0.03f - 1e-4f || v.x > 0.97f + 1e-4f || v.y < 0.03f - 1e-4f || v.y > 0.83f + 1e-4f)
        return false;
    }
    return true;
  };
  // A crowd of 40 coming in behind the finish line, wide on the left, and guards at the gate.
  std::vector<Vec3> crowd;
  for (int i = 0; i < 40; ++i)
    crowd.push_back({-6.0f + static_cast<float>(i % 8) * 1.2f, 0, 47.0f + static_cast<float>(i / 8) * 1.5f});
  for (int i = 0; i < 6; ++i) crowd.push_back({-1.6f + static_cast<float>(i % 3) * 1.6f, 1.9f, 56.0f + (i / 3) * 1.3f});
  const std::vector<Vec3> near{{0, 0, 55}, {0, 1.9f, 57}};
  const std::vector<Vec3> beyond{{-60, 0, 40}, {60, 0, 40}};

  w->screen.width = 1080, w->screen.height = 2400;
  const float tall = view->ZoomToFrame(crowd, *cam);
  EXPECT_GT(tall, 1.05f) << "the crowd does not fit the plain view";
  EXPECT_LT(tall, view->MaxZoom);
  EXPECT_TRUE(inside(crowd, tall));
  EXPECT_FALSE(inside(crowd, tall - 0.02f)) << "no further back than it must";
  EXPECT_EQ(view->ZoomToFrame(near, *cam), 1.0f) << "in view already";
  EXPECT_EQ(view->ZoomToFrame(beyond, *cam), view->MaxZoom) << "out of reach: as far as it may";
  EXPECT_EQ(view->ZoomToFrame({}, *cam), 1.0f);

  w->screen.width = 720, w->screen.height = 1280;
  const float wide = view->ZoomToFrame(crowd, *cam);
  EXPECT_TRUE(inside(crowd, wide));
  EXPECT_LT(wide, tall) << "a wider screen sees more at once";
}

}  // namespace
}  // namespace hue
