// The world's look in pixels, on the game's own materials: a figure's blob shadow darkens
// the road under it, the sky deepens from the horizon up, the sea is blue and moving,
// and paint on the road keeps its colour under the light.
#include <algorithm>
#include <cmath>

#include "FrontendFixture.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/render/RenderTexture.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

class LookTest : public FrontendTest {
 protected:
  LookTest() { InstallAssetLoaders(library); }
  // A copy of a shipped material, so a test may change it.
  std::shared_ptr<Material> Shipped(const char* name) {
    auto m = test::Must(library.Load<Material>(name));
    return m ? std::make_shared<Material>(*m) : nullptr;
  }
  AssetLibrary library{AssetSource::Embedded(EmbeddedFiles())};
};

TEST_F(LookTest, AFigureCastsASoftShadowOnTheRoadUnderIt) {
  Camera& cam = AddCamera({0, 6, -6}, {45, 0, 0});
  auto road = Shipped("LevelRoad");
  ASSERT_TRUE(road);
  AddBox({0, -0.25f, 0}, {6, 0.5f, 8}, road);
  // A figure's part under its body object, in the figure material: the disc lies under
  // the body's origin. The part stands high and thin, so the camera sees past it.
  auto skin = Shipped("FigureGrey");
  ASSERT_TRUE(skin);
  ASSERT_GT(skin->GetFloat("_BlobShadow"), 0) << "figures cast no shadow";
  SceneObject& body = tw->CreateObject("Body");
  body.transform().SetPosition({0, 0, 1});
  MeshRenderer& part = AddBox({0, 2.5f, 1}, {0.2f, 0.2f, 0.2f}, skin);
  part.transform().SetParent(&body.transform(), true);

  Screenshot shot = Shoot();
  EXPECT_EQ(loop->renderer()->stats().shadows, 1);
  const Color under = PixelAt(shot, cam, {0, 0, 1}), beside = PixelAt(shot, cam, {2, 0, 1});
  const Color rim = PixelAt(shot, cam, {skin->GetFloat("_BlobShadow") * 0.8f, 0, 1});
  EXPECT_LT(Luma(under), Luma(beside) * 0.75f) << Str(under) << " beside " << Str(beside);
  // Soft: lighter toward its edge, still darker than the bare road.
  EXPECT_GT(Luma(rim), Luma(under)) << Str(rim);
  EXPECT_LT(Luma(rim), Luma(beside)) << Str(rim);
}

// A full figure is paint all over, even where a dance lifts its arms above the height
// it fills to; a half-full one stays grey up there.
TEST_F(LookTest, AFullFigureWearsItsPaintAboveItsFillHeight) {
  Camera& cam = AddCamera({0, 2.6f, -5}, {0, 0, 0});
  auto skin = Shipped("FigureGrey");
  ASSERT_TRUE(skin);
  const Color red{0.9f, 0.1f, 0.1f, 1};
  skin->SetColor("_BottomColor", red);
  skin->SetFloat("_FillBase", 0);
  skin->SetFloat("_FillHeight", 1.8f);
  AddBox({0, 2.6f, 0}, {0.6f, 0.6f, 0.6f}, skin);  // an arm raised above 1.8
  skin->SetFloat("_FillPos", 1);
  EXPECT_TRUE(SameHue(PixelAt(Shoot(), cam, {0, 2.6f, -0.3f}), red)) << "a full figure shows grey";
  skin->SetFloat("_FillPos", 0.5f);
  const Color half = PixelAt(Shoot(), cam, {0, 2.6f, -0.3f});
  EXPECT_FALSE(SameHue(half, red)) << Str(half);
}

TEST_F(LookTest, TheSkyIsDeeperBlueOverheadThanAtTheHorizon) {
  Camera& cam = AddCamera({0, 1, 0}, {-20, 0, 0});  // looking a little up, nothing in view
  cam.clearFlags = CameraClearFlags::Skybox;
  Screenshot shot = Shoot();
  // The horizon sits below the middle of the screen, the top looks 50 degrees up.
  const Color top = shot.At(kWidth / 2, kHeight - 2);
  const Color horizon = PixelAt(shot, cam, {0, 1, 1000});
  EXPECT_GT(top.b - top.r, horizon.b - horizon.r + 0.2f) << Str(top) << " horizon " << Str(horizon);
  EXPECT_GT(Luma(horizon), Luma(top) + 0.15f) << "the horizon is the lighter";
  EXPECT_GE(horizon.r, horizon.b - 0.05f) << "the horizon is warm, not blue: " << Str(horizon);
  EXPECT_FALSE(Near(top, kSky, 0.05f)) << "the clear colour shows instead of the sky";
}

TEST_F(LookTest, TheSeaIsBlueAndItsWavesMove) {
  Camera& cam = AddCamera({0, 7, -8}, {30, 0, 0});
  auto water = Shipped("LevelWater");
  ASSERT_TRUE(water);
  AddBox({0, -4, 40}, {200, 0.1f, 200}, water);
  Screenshot first = Shoot();
  Screenshot later = Shoot(20);
  float lo = 1, hi = 0, moved = 0;
  int samples = 0;
  // Below the horizon every pixel is sea, near and far.
  const int below = static_cast<int>(cam.WorldToScreenPoint({0, -4, 1000}).y) - 4;
  ASSERT_GT(below, kHeight / 3);
  for (int y = 2; y < below; y += 9)
    for (int x = 2; x < kWidth; x += 13) {
      const Color c = first.At(x, y), d = later.At(x, y);
      EXPECT_GT(c.b, c.r + 0.15f) << Str(c) << " at " << x << ", " << y;
      lo = std::min(lo, Luma(c));
      hi = std::max(hi, Luma(c));
      moved += std::fabs(Luma(c) - Luma(d));
      ++samples;
    }
  EXPECT_GT(hi - lo, 0.05f) << "the sea is one flat colour";
  EXPECT_GT(moved / static_cast<float>(samples), 0.005f) << "the waves stand still";
}

TEST_F(LookTest, PaintOnTheRoadKeepsItsColourUnderTheLight) {
  Camera& cam = AddCamera({0, 6, -6}, {45, 0, 0});
  auto road = Shipped("LevelRoad");
  ASSERT_TRUE(road);
  MeshRenderer& piece = AddBox({0, -0.25f, 0}, {6, 0.5f, 8}, road);
  const Color sprays[] = {{0.62f, 0.22f, 0.95f, 1}, {0.2f, 0.9f, 0.35f, 1}, {1, 0.55f, 0.1f, 1}};
  for (const Color& spray : sprays) {
    SCOPED_TRACE(Str(spray));
    auto mask = std::make_shared<RenderTexture>(16, 16);
    mask->Fill(spray);  // full coverage
    piece.material(0)->SetTexture("_MaskTexture", mask);
    Screenshot shot = Shoot();
    for (Vec3 p : {Vec3{-1.5f, 0, -1}, Vec3{0.7f, 0, 0.3f}, Vec3{1.8f, 0, 2}}) {
      const Color c = PixelAt(shot, cam, p);
      EXPECT_TRUE(Near(c, spray, 0.09f)) << Str(c);
    }
  }
}

}  // namespace
}  // namespace hue::test
