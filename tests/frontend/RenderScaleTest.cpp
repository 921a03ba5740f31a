// A large screen draws the 3D scene at about 0.8 megapixels and scales it over the
// whole frame, the screen's UI at full resolution: the same frame as at full
// resolution, only softer; a phone-sized window draws as it always did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "SceneWindowFixture.h"

namespace hue::test {
namespace {

TEST(RenderScale, TheSceneSizeKeepsTheShapeWithinThePixelBudget) {
  struct Case {
    int w, h;
    float max;
    int sw, sh;
  };
  const Case cases[] = {
      {540, 960, 0.8e6f, 540, 960},                               // under the budget: as it is
      {1080, 2400, 0.8e6f, 600, 1333},                            // a tall phone: the same shape, 0.8 megapixels
      {1080, 2400, 0, 1080, 2400},                                // no budget: full resolution
      {2000, 2000, 1e6f, 1000, 1000},  {1, 100000, 10, 1, 1000},  // the width cannot go below a pixel
  };
  for (const Case& c : cases) {
    int sw = 0, sh = 0;
    GameLoop::SceneSize(c.w, c.h, c.max, sw, sh);
    EXPECT_EQ(sw, c.sw) << c.w << "x" << c.h;
    EXPECT_EQ(sh, c.sh) << c.w << "x" << c.h;
  }
}

// The game's scene in an off-screen window of this size, the scene drawn within
// `sceneMaxPixels`, after some frames.
struct Frame : SceneWindow {
  Screenshot Draw(int width, int height, float sceneMaxPixels, int frames) {
    tw->assets = &library;
    tw->screen.width = width;
    tw->screen.height = height;
    loop = std::make_unique<GameLoop>(*tw, &library.source());
    WindowSettings s;
    s.width = width;
    s.height = height;
    s.offscreen = true;
    s.sceneMaxPixels = sceneMaxPixels;
    EXPECT_TRUE(test::Ok(loop->Open(s)));
    LoadScene("scenes/game");
    Screenshot shot = test::Must(loop->Capture(frames, TestWorld::kDt));
    sceneW = loop->sceneWidth();
    sceneH = loop->sceneHeight();
    return shot;
  }
  GameLoop& gameLoop() { return *loop; }
  const Screen& screen() { return tw->screen; }
  int sceneW = 0, sceneH = 0;
};

TEST(RenderScale, ALargeScreenScalesTheSceneOverTheWholeFrame) {
  // One game at a time: a world's single instances are its own while it lasts.
  Screenshot a, b;
  {
    Frame scaled;
    a = scaled.Draw(1080, 2400, 0.8e6f, 20);
    EXPECT_EQ(scaled.sceneW, 600);
    EXPECT_EQ(scaled.sceneH, 1333);
  }
  {
    Frame full;
    b = full.Draw(1080, 2400, 0, 20);
    EXPECT_EQ(full.sceneW, 1080);
  }
  ASSERT_EQ(a.width, 1080);
  ASSERT_EQ(a.height, 2400);
  ASSERT_EQ(b.width, 1080);
  // Block by block (60 x 60 pixels), the two pictures show the same: only the edges
  // of things soften.
  double worst = 0;
  for (int by = 0; by < 2400; by += 60)
    for (int bx = 0; bx < 1080; bx += 60) {
      double diff = 0;
      for (int y = by; y < by + 60; y += 3)
        for (int x = bx; x < bx + 60; x += 3) {
          const Color p = a.At(x, y), q = b.At(x, y);
          diff += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
        }
      worst = std::max(worst, diff / (20 * 20 * 3));
    }
  EXPECT_LT(worst, 0.08) << "a block of the scaled frame differs from the full one";
  if (const char* dir = std::getenv("HUE_SHOT_DIR")) {
    EXPECT_TRUE(test::Ok(a.WritePng(std::string(dir) + "/scaled.png")));
    EXPECT_TRUE(test::Ok(b.WritePng(std::string(dir) + "/full.png")));
  }

  // A phone-sized window draws at its own size, as before.
  Frame phone;
  phone.Draw(540, 960, 0.8e6f, 2);
  EXPECT_EQ(phone.sceneW, 540);
  EXPECT_EQ(phone.sceneH, 960);

  // The same world drawn as on other screens, as the window bench measures it: each size
  // is laid out and scaled as its own screen, and the window's screen is put back.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(test::Ok(phone.gameLoop().DrawAt(540, 960)));
    EXPECT_EQ(phone.gameLoop().measuredSceneWidth(), 540);
    ASSERT_TRUE(test::Ok(phone.gameLoop().DrawAt(1080, 2400)));
    EXPECT_EQ(phone.gameLoop().measuredSceneWidth(), 600);
    EXPECT_EQ(phone.gameLoop().measuredSceneHeight(), 1333);
    ASSERT_TRUE(test::Ok(phone.gameLoop().DrawAt(1170, 2532)));
    EXPECT_EQ(phone.gameLoop().measuredSceneWidth(), 608);
  }
  EXPECT_EQ(phone.screen().width, 540);
  EXPECT_EQ(phone.screen().height, 960);
  EXPECT_EQ(phone.gameLoop().sceneWidth(), 540);
  const Screenshot after = test::Must(phone.gameLoop().Capture(1, TestWorld::kDt));
  EXPECT_EQ(after.width, 540);
  EXPECT_EQ(after.height, 960);
}

}  // namespace
}  // namespace hue::test
