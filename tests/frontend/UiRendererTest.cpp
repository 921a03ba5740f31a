#include "frontend/gl/UiRenderer.h"

#include "FrontendFixture.h"
#include "frontend/sdl/OffscreenTarget.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Layers.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UiDrawList.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

class UiRendererTest : public FrontendTest {
 protected:
  // The scene, then the UI over it, as the window draws a frame.
  Screenshot Frame(UiRenderer& ui) {
    const GlApi& gl = loop->window().gl();
    tw->screen.width = kWidth;
    tw->screen.height = kHeight;
    tw.Step();
    OffscreenTarget target(gl);
    EXPECT_TRUE(test::Ok(target.Bind(kWidth, kHeight)));
    loop->renderer()->Render(*tw, kWidth, kHeight);
    ui.Draw(*tw, kWidth, kHeight);
    Screenshot shot = Screenshot::Capture(gl, kWidth, kHeight);
    OffscreenTarget::Unbind(gl);
    return shot;
  }
  Canvas& ScreenCanvas() {
    SceneObject& o = tw->CreateObject("Canvas");
    auto* c = o.AddComponent<Canvas>();
    c->referenceResolution = {kWidth, kHeight};  // one unit per pixel
    return *c;
  }
  template <class T>
  T& Element(Canvas& canvas, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 position) {
    SceneObject& o = tw->CreateObject("Element", &canvas.transform());
    auto* r = o.AddComponent<UIRect>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return *o.AddComponent<T>();
  }
  static bool Bright(Color c) { return c.r > 0.7f && c.g > 0.7f && c.b > 0.7f; }
};

TEST_F(UiRendererTest, ALabelsGlyphsAndAFilledBarShowOverTheScene) {
  AddCamera({0, 0, -6}, {0, 0, 0});
  Canvas& canvas = ScreenCanvas();
  // A label across the middle: 120 x 60 px at y 70..130.
  Text& label = Element<Text>(canvas, {0, 0.5f}, {1, 0.5f}, {0, 60}, {0, 0});
  label.text = "HI";
  label.fontSize = 48;
  // A red bar along the bottom (y 0..20), filled to half from the left.
  Image& bar = Element<Image>(canvas, {0, 0}, {1, 0}, {0, 20}, {0, 10});
  bar.color = {1, 0, 0, 1};
  bar.fillMethod = FillMethod::Horizontal;
  bar.fillAmount = 0.5f;

  UiRenderer ui(loop->window().gl(), &source, tw->log);
  Screenshot shot = Frame(ui);
  EXPECT_EQ(ui.stats().canvases, 1);

  // The middle of every glyph quad ('H' at its crossbar, 'I' on its stem) is lit.
  UiDrawList list;
  canvas.BuildDrawList(list, nullptr);
  int glyphs = 0;
  for (size_t i = 0; i + 3 < list.vertices.size(); i += 4) {
    if (list.vertices[i].color.g < 0.5f) continue;  // the red bar
    Vec3 a = list.vertices[i].position, c = list.vertices[i + 2].position;
    int x = static_cast<int>((a.x + c.x) / 2), y = static_cast<int>((a.y + c.y) / 2);
    EXPECT_TRUE(Bright(shot.At(x, y))) << "glyph " << glyphs << " at " << x << ", " << y << ": " << Str(shot.At(x, y));
    ++glyphs;
  }
  EXPECT_EQ(glyphs, 2);
  // Lit pixels lie inside the label's rectangle only, and the text is centred in it.
  int lit = 0, litLeft = 0, litRight = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!Bright(shot.At(x, y))) continue;
      EXPECT_TRUE(y >= 70 && y < 130) << x << ", " << y;
      ++lit;
      (x < kWidth / 2 ? litLeft : litRight)++;
    }
  EXPECT_GT(lit, 150);
  EXPECT_GT(litLeft, 40);
  EXPECT_GT(litRight, 40);
  // Beside the text the sky shows.
  EXPECT_TRUE(Near(shot.At(2, 100), kSky)) << Str(shot.At(2, 100));

  // The bar: red where filled, the scene beyond.
  EXPECT_TRUE(Near(shot.At(30, 10), {1, 0, 0})) << Str(shot.At(30, 10));
  EXPECT_TRUE(Near(shot.At(90, 10), kSky)) << Str(shot.At(90, 10));

  // Emptied text draws nothing.
  label.text = "";
  Screenshot empty = Frame(ui);
  EXPECT_TRUE(Near(empty.At(kWidth / 2, 100), kSky));
}

TEST_F(UiRendererTest, AWorldSpaceBarDrawsWhereTheCameraSeesIt) {
  Camera& cam = AddCamera({0, 0, -6}, {0, 0, 0});
  SceneObject& holder = tw->CreateObject("BarHolder");
  holder.transform().SetPosition({1, 1, 0});
  holder.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  auto* canvas = holder.AddComponent<Canvas>();
  canvas->renderMode = CanvasRenderMode::WorldSpace;
  holder.AddComponent<UIRect>()->SetSizeDelta({100, 20});
  SceneObject& fill = tw->CreateObject("Fill", &holder.transform());
  fill.AddComponent<UIRect>()->SetAnchors({0, 0}, {1, 1});
  fill.GetComponent<UIRect>()->SetSizeDelta({0, 0});
  auto* image = fill.AddComponent<Image>();
  image->color = {0, 1, 0, 1};

  UiRenderer ui(loop->window().gl(), &source, tw->log);
  Screenshot shot = Frame(ui);
  EXPECT_TRUE(Near(PixelAt(shot, cam, {1, 1, 0}), {0, 1, 0})) << Str(PixelAt(shot, cam, {1, 1, 0}));
  EXPECT_TRUE(Near(PixelAt(shot, cam, {1, 1.3f, 0}), kSky));
  EXPECT_TRUE(Near(PixelAt(shot, cam, {0, 0, 0}), kSky));
}

TEST_F(UiRendererTest, AWorldSpaceCanvasIsSeenByTheCameraThatDrawsItsLayer) {
  AddCamera({0, 0, -6}, {0, 0, 0});
  // A second camera, drawn later, that sees only the puzzle pieces' layer from elsewhere.
  Camera& puzzle = AddCamera({40, 0, -6}, {0, 0, 0}, "Untagged");
  puzzle.depth = 1;
  const int kPieces = 10;
  puzzle.cullingMask = LayerMask(Layers::Bit(kPieces));
  SceneObject& holder = tw->CreateObject("Label");
  holder.layer = kPieces;
  holder.transform().SetPosition({40, 0, 0});
  holder.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  holder.AddComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
  holder.AddComponent<UIRect>()->SetSizeDelta({100, 20});
  holder.AddComponent<Image>()->color = {1, 0, 0, 1};

  UiRenderer ui(loop->window().gl(), &source, tw->log);
  Screenshot shot = Frame(ui);
  EXPECT_TRUE(Near(PixelAt(shot, puzzle, {40, 0, 0}), {1, 0, 0})) << Str(PixelAt(shot, puzzle, {40, 0, 0}));
}

}  // namespace
}  // namespace hue::test
