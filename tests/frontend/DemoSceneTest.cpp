// The demo scene from its template, drawn the way the window draws it (scene, UI,
// pause overlay), with the pointer and the window's life driven by SDL events.
#include <SDL2/SDL.h>

#include <algorithm>

#include "SceneWindowFixture.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

// The portrait phone the game opens as.
class DemoSceneTest : public SceneWindowTest<540, 960> {
 protected:
  // A fatal failure in the base SetUp or in LoadScene only returns from that function, so each is
  // checked here before going on. The camera is looked up last because it comes with the loaded
  // scene.
  void SetUp() override {
    SceneWindowTest::SetUp();
    if (HasFatalFailure()) return;
    LoadScene("scenes/demo");
    if (HasFatalFailure()) return;
    camera = Camera::main(*tw);
    ASSERT_TRUE(camera);
  }

  // Resolves a slash-separated path from the scene's root and takes the component on that very
  // object, naming the path in the failure message. The result is a reference to the live
  // component, so values read through it later show what the frames since have changed.
  template <class T>
  T& Get(const char* path) {
    Transform* t = root->transform().Find(path);
    EXPECT_TRUE(t) << path;
    T* c = t ? t->gameObject().GetComponent<T>() : nullptr;
    EXPECT_TRUE(c) << path;
    return *c;
  }
  Rect RectOf(const char* path) { return Get<UIRect>(path).screenRect(); }

  // Only queues the event; the loop reacts to it on the next frame a test runs.
  static void PushWindow(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    Push(e);
  }
  // Half-open, so a point on the border of two touching rectangles belongs to one of them. With x
  // = 10, width 5 and no margin, 10 is in and 15 is out; a margin of 1 widens that to 9 up to, but
  // not including, 16.
  static bool Inside(const Rect& r, float x, float y, float margin = 0) {
    return x >= r.x - margin && x < r.xMax() + margin && y >= r.y - margin && y < r.yMax() + margin;
  }

  // The label's glyphs are drawn in its colour inside its rectangle, each glyph where
  // the layout put it, and the panel's colour shows everywhere else in the rectangle.
  void ExpectLabelDrawn(const Screenshot& shot) {
    const Text& label = Get<Text>("HUD/Panel/Label");
    const Color panel = Get<Image>("HUD/Panel").color;
    const Rect r = RectOf("HUD/Panel/Label");
    UiDrawList list;
    Get<Canvas>("HUD").BuildDrawList(list, camera);
    std::vector<Rect> glyphs;
    // Vertices come four to a quad, and the first and third are opposite corners, which is enough
    // to rebuild the rectangle. Eight vertices give quads at 0 and 4.
    for (size_t i = 0; i + 3 < list.vertices.size(); i += 4) {
      const UiVertex& a = list.vertices[i];
      const UiVertex& c = list.vertices[i + 2];
      Rect q{a.position.x, a.position.y, c.position.x - a.position.x, c.position.y - a.position.y};
      // An exact colour match together with a centre inside the label picks its glyphs out of
      // everything else the canvas draws.
      if (Near(a.color, label.color, 0) && Inside(r, q.center().x, q.center().y)) glyphs.push_back(q);
    }
    // Fatal, because with no glyphs the loop below would check nothing.
    ASSERT_GE(glyphs.size(), 4u) << label.text;
    auto inked = [&](Color c) { return Near(c, label.color, 0.12f); };
    int total = 0;
    for (size_t g = 0; g < glyphs.size(); ++g) {
      int ink = 0;
      for (int y = static_cast<int>(glyphs[g].y); y < static_cast<int>(glyphs[g].yMax()); ++y)
        for (int x = static_cast<int>(glyphs[g].x); x < static_cast<int>(glyphs[g].xMax()); ++x)
          ink += inked(shot.At(x, y));
      // The count for each glyph catches a single missing letter that the total alone could hide.
      EXPECT_GT(ink, 3) << "glyph " << g << " of \"" << label.text << "\" left no ink";
      total += ink;
    }
    EXPECT_GT(total, 150);
    int background = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
        // Pixels are judged by their centres, and the margin of 1 leaves out glyph edges, where
        // ink and panel colour may blend.
        float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        if (std::any_of(glyphs.begin(), glyphs.end(), [&](const Rect& q) { return Inside(q, cx, cy, 1); })) continue;
        ++background;
        // Fatal, so a wrong background stops at its first pixel instead of reporting thousands.
        ASSERT_TRUE(Near(shot.At(x, y), panel)) << "at " << x << ", " << y << ": " << Str(shot.At(x, y));
      }
    EXPECT_GT(background, 1000);
    // Past the panel, the sky.
    const Color sky = camera->clearColor;
    // These points are measured from the label's rectangle, so the panel must reach less than 10
    // pixels beyond it here.
    EXPECT_TRUE(Near(shot.At(static_cast<int>(r.center().x), static_cast<int>(r.yMax()) + 10), sky));
    EXPECT_TRUE(Near(shot.At(static_cast<int>(r.x) - 10, static_cast<int>(r.center().y)), sky));
  }

  Camera* camera = nullptr;
};

TEST_F(DemoSceneTest, TheFrameShowsTheLabelTheBarAndTheBarOverTheMarker) {
  Screenshot shot = Shoot(10);
  ASSERT_EQ(shot.width, kW);
  ASSERT_EQ(shot.height, kH);
  EXPECT_EQ(loop->ui()->stats().canvases, 2);
  ExpectLabelDrawn(shot);

  // The screen bar: filled from the left to its fill amount, its own colour beyond.
  const Image& fill = Get<Image>("HUD/Bar/Fill");
  const Color empty = Get<Image>("HUD/Bar").color;
  ASSERT_EQ(fill.fillMethod, FillMethod::Horizontal);
  const Rect f = RectOf("HUD/Bar/Fill");
  // The rectangle spans the whole bar whatever the fill. With x = 20, width 200 and amount 0.75
  // the edge is at 170: 22, 95 and 168 must show the fill, 172, 195 and 218 the empty colour.
  const float edge = f.x + f.width * fill.fillAmount;
  const int y = static_cast<int>(f.center().y);
  for (float x : {f.x + 2, (f.x + edge) / 2, edge - 2})
    EXPECT_TRUE(Near(shot.At(static_cast<int>(x), y), fill.color)) << x << ": " << Str(shot.At(static_cast<int>(x), y));
  for (float x : {edge + 2, (edge + f.xMax()) / 2, f.xMax() - 2})
    EXPECT_TRUE(Near(shot.At(static_cast<int>(x), y), empty)) << x << ": " << Str(shot.At(static_cast<int>(x), y));

  // The world-space bar: where the camera sees its object, above the marker's body.
  const Canvas& bar = Get<Canvas>("Marker/Bar");
  const Image& barFill = Get<Image>("Marker/Bar/Fill");
  const Color barEmpty = Get<Image>("Marker/Bar").color;
  // The bounds start inside out, so maxX stays -1 when no pixel matches. The search covers the
  // whole screen, so nothing else in the scene may be drawn in the fill's colour.
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (int py = 0; py < kH; ++py)
    for (int px = 0; px < kW; ++px)
      if (Near(shot.At(px, py), barFill.color)) {
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
  ASSERT_GE(maxX, 0) << "no bar fill on screen";
  const Vec3 at = camera->WorldToScreenPoint(bar.transform().position());
  const Vec3 body = camera->WorldToScreenPoint(root->transform().Find("Marker/Body")->position() + Vec3{0, 0.5f, 0});
  const Rect wf = RectOf("Marker/Bar/Fill");  // in the bar's plane units
  const Vec3 left = camera->WorldToScreenPoint(bar.PlaneToWorld({wf.x, 0}, camera));
  const Vec3 right = camera->WorldToScreenPoint(bar.PlaneToWorld({wf.xMax(), 0}, camera));
  EXPECT_NEAR(minX, left.x, 2);
  // The right end is interpolated between the projected ends: from 200 to 300 with amount 0.6 it
  // is expected at 260.
  EXPECT_NEAR(maxX, left.x + (right.x - left.x) * barFill.fillAmount, 2);
  EXPECT_NEAR((minY + maxY) / 2.0f, at.y, 2);
  EXPECT_GT(minY, body.y) << "the bar hangs over its object";
  // Four fifths of the way from the middle to the right end is 90% along the bar, so the fill must
  // stop short of that.
  const int ex = static_cast<int>(at.x + (right.x - at.x) * 0.8f), ey = static_cast<int>(at.y);
  EXPECT_TRUE(Near(shot.At(ex, ey), barEmpty)) << Str(shot.At(ex, ey));

  // The button is a hit area a thumb can find on the phone.
  const Rect button = RectOf("HUD/Button");
  EXPECT_GE(button.width, 48);
  EXPECT_GE(button.height, 48);
  EXPECT_GE(f.height, 16);
}

TEST_F(DemoSceneTest, AClickOnTheButtonChangesTheLabelAndPlaysItsSound) {
  Text& label = Get<Text>("HUD/Panel/Label");
  const AudioSource& sound = Get<AudioSource>("HUD/Button");
  // A copy, since the click changes the label's text in place.
  const std::string before = label.text;
  Screenshot first = Shoot(3);
  EXPECT_FALSE(sound.isPlaying());

  const Vec2 c = RectOf("HUD/Button").center();
  PushMouse(SDL_MOUSEBUTTONDOWN, c);
  // Running a frame between press and release lets the press be seen on its own.
  Shoot();
  EXPECT_EQ(label.text, before) << "a press alone is no click";
  PushMouse(SDL_MOUSEBUTTONUP, c);
  Screenshot after = Shoot();
  EXPECT_NE(label.text, before);
  EXPECT_EQ(label.text, "Splash!");
  EXPECT_TRUE(sound.isPlaying());
  EXPECT_EQ(sound.playCount(), 1);
  ASSERT_TRUE(sound.clip);
  EXPECT_GT(sound.clip->samples().size(), 0u);

  ExpectLabelDrawn(after);
  const Rect r = RectOf("HUD/Panel/Label");
  int changed = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
      changed += !Near(first.At(x, y), after.At(x, y), 0);
  EXPECT_GT(changed, 100) << "the new text must show";
}

TEST_F(DemoSceneTest, SuspendedFramesStopGameTimeShowTheOverlayThenDrawNothing) {
  Screenshot live = Shoot(5);
  AudioSource& sound = Get<AudioSource>("HUD/Button");
  sound.Invoke("Play", 0.05f);  // a timed call waiting on game time
  const double t0 = tw->time.time;
  const int64_t f0 = tw->time.frameCount;

  // Taken before the focus is lost, so the checks below count only the writes that suspending
  // causes.
  const int flushes = tw.store.flushes;
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  Screenshot paused = Shoot();
  EXPECT_TRUE(loop->suspended());
  EXPECT_EQ(tw.store.flushes, flushes + 1) << "a suspended game may be ended: the record is written first";
  EXPECT_TRUE(loop->audio().paused());
  EXPECT_EQ(tw->time.time, t0);
  EXPECT_EQ(tw->time.frameCount, f0);
  // The frozen picture, dimmed, with "Paused" across the middle.
  const Color sky = live.At(3, kH - 3), dim = PauseOverlay::kDim;
  // Blending towards black: with an alpha of 0.5, a sky channel of 0.6 comes out as 0.3. The dim
  // colour's own channels are left out, so this holds only while they are zero.
  const Color want{sky.r * (1 - dim.a), sky.g * (1 - dim.a), sky.b * (1 - dim.a)};
  EXPECT_TRUE(Near(paused.At(3, kH - 3), want)) << Str(paused.At(3, kH - 3)) << " want " << Str(want);
  const Rect label = loop->overlay()->labelRect();
  ASSERT_GT(label.width, 48);
  EXPECT_NEAR(label.center().x, kW / 2.0f, 1);
  EXPECT_NEAR(label.center().y, kH / 2.0f, 1);
  int ink = 0;
  for (int y = static_cast<int>(label.y); y < static_cast<int>(label.yMax()); ++y)
    for (int x = static_cast<int>(label.x); x < static_cast<int>(label.xMax()); ++x)
      ink += Near(paused.At(x, y), PauseOverlay::kTextColor, 0.1f);
  EXPECT_GT(ink, 150);

  // Further frames neither play nor draw, so no wait runs down.
  const int64_t drawn = loop->framesDrawn(), played = loop->framesPlayed();
  Screenshot still = Shoot(30);
  EXPECT_EQ(loop->framesDrawn(), drawn);
  EXPECT_EQ(loop->framesPlayed(), played);
  EXPECT_EQ(tw->time.time, t0);
  EXPECT_EQ(sound.playCount(), 0);
  EXPECT_EQ(still.rgba, paused.rgba);
  EXPECT_EQ(tw.store.flushes, flushes + 1);

  // Back: the first frame plays the old frame time, not the time away.
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Five seconds are reported as passed, yet game time may advance by one kDt only.
  EXPECT_TRUE(loop->Frame(5.0f));
  EXPECT_FALSE(loop->suspended());
  EXPECT_FALSE(loop->audio().paused());
  EXPECT_EQ(tw->time.frameCount, f0 + 1);
  EXPECT_NEAR(tw->time.time, t0 + TestWorld::kDt, 1e-9);
  // With the frame above this makes four played frames, within which the 0.05 wait has to end.
  Shoot(3);
  EXPECT_EQ(sound.playCount(), 1) << "the timed call runs on once game time moves again";
}

}  // namespace
}  // namespace hue::test
