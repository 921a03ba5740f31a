/*
 * Checks what follows the camera: the sea slides with it across x and z but keeps its own height,
 * and billboards turn to point along the line from the camera to themselves. The small tests build
 * a world by hand, step it and compare transforms within a tolerance. The last one boots the game
 * itself to check that its scene ties the sea to the main camera.
 */
#include "support/Sea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Boot.h"
#include "painting/MousePainter.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "support/BillBoard.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Sea, KeepsItsHeightAndItsOffsetFromTheCamera) {
  TestWorld w;
  SceneObject& cam = w->CreateObject("Camera");
  cam.transform().SetPosition({0, 10, -15});
  // Awake waits for EndDeferredAwake, so cam is already set when the sea measures its offset; the
  // offset is checked before any step.
  w->BeginDeferredAwake();
  SceneObject& s = w->CreateObject("Sea");
  s.transform().SetPosition({0, -1, 0});
  s.transform().SetLocalScale({300, 0.1f, 300});
  auto* sea = s.AddComponent<Sea>();
  sea->cam = &cam;
  w->EndDeferredAwake({&s});
  // Camera minus sea: 10 - (-1) = 11 in y, -15 - 0 = -15 in z.
  ExpectNear(sea->offset(), {0, 11, -15});

  cam.transform().SetPosition({3, 12, 85});
  w.Step();
  // Camera minus offset gives x = 3 - 0 and z = 85 - (-15) = 100; y stays at -1 instead of
  // becoming 12 - 11 = 1.
  ExpectNear(s.transform().position(), {3, -1, 100});
  // Rising or sinking alone moves nothing.
  cam.transform().SetPosition({3, 40, 85});
  w.Step();
  ExpectNear(s.transform().position(), {3, -1, 100});
  EXPECT_EQ(s.transform().localScale(), Vec3(300, 0.1f, 300));
}

TEST(Sea, WithNothingToFollowStaysPut) {
  TestWorld w;
  SceneObject& s = w->CreateObject("Sea");
  s.transform().SetPosition({1, -2, 3});
  s.AddComponent<Sea>();
  w.Step(3);
  ExpectNear(s.transform().position(), {1, -2, 3});
}

TEST(BillBoard, LooksAlongTheCamerasLineOfSight) {
  TestWorld w;
  SceneObject& c = w->CreateObject("Camera");
  c.tag = "MainCamera";
  c.AddComponent<Camera>();
  w->BeginDeferredAwake();
  SceneObject& ahead = w->CreateObject("Ahead");
  ahead.transform().SetPosition({0, 0, 10});
  ahead.AddComponent<BillBoard>();
  SceneObject& right = w->CreateObject("Right");
  right.transform().SetPosition({10, 0, 0});
  right.AddComponent<BillBoard>();
  w->EndDeferredAwake({&ahead, &right});
  w.Step();
  ExpectNear(ahead.transform().forward(), c.transform().forward());
  // Each board's direction depends on where it stands: this one, at x = 10, points away from the
  // camera along +x, not along the camera's forward.
  ExpectNear(right.transform().forward(), {1, 0, 0});
  c.transform().SetPosition({0, 10, 0});
  w.Step();
  ExpectNear(ahead.transform().forward(), Vec3(0, -10, 10).Normalized());
  EXPECT_GT(ahead.transform().up().y, 0.5f);  // stays upright
}

}  // namespace
}  // namespace hue

namespace hue {
namespace {

// The game's sea follows the main camera; the scene keeps the development pointer
// painter out (its clear colour would wipe the paint under every drag).
TEST(GameScene, TheSeaFollowsTheMainCameraAndNoPointerPainterIsThere) {
  GameBoot boot;
  TestWorld w;
  ASSERT_TRUE(test::Ok(boot.LoadInto(*w)));
  ASSERT_TRUE(test::Ok(boot.Start()));
  w.Step(2);
  std::vector<Sea*> seas = w->FindObjectsOfType<Sea>();
  // Fatal on failure, because seas[0] is read below.
  ASSERT_EQ(seas.size(), 1u);
  Camera* cam = Camera::main(*w);
  ASSERT_TRUE(cam);
  EXPECT_EQ(seas[0]->cam.get(), &cam->gameObject());
  EXPECT_TRUE(w->FindObjectsOfType<MousePainter>().empty());
  const Vec3 from = seas[0]->transform().position();
  const Vec3 camFrom = cam->transform().position();
  // However the camera gets there (the rig follows the runner), the sea keeps up.
  cam->transform().SetPosition(camFrom + Vec3{0, 0, 120});
  w.Step();
  cam->transform().SetPosition(camFrom + Vec3{0, 0, 120});  // against the rig's own move this frame
  w.Step();
  const Vec3 to = seas[0]->transform().position();
  EXPECT_NEAR(to.y, from.y, 1e-4f);
  // Compares the gap to the camera as it stands after the step, since the rig may have moved it
  // again.
  EXPECT_NEAR(to.z - cam->transform().position().z, from.z - camFrom.z, 1.0f);
}

}  // namespace
}  // namespace hue
