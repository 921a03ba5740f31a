// Review pictures of every phase a player sees (puzzle, waiting, settings, gate, run, war,
// the castle filling, win, bridge and loss) at five phone shapes, the sideways one too, and
// in a landscape desktop window (the game in its portrait column, nothing drawn beside it),
// written under the build folder (review/<width>x<height>/, review/1920x1080-desktop/) and
// checked where it matters, the desktop's checks on its column.
// On every picture the UI is read from its rectangles and the drawn pixels: each element
// inside the safe area, no two overlapping unless one sits wholly on the other, every
// label's text at 4.5:1 against what is drawn behind it. In the puzzle and every run
// frame the painter is seen: the frame drawn again without him differs where he stands;
// and all through the runs of two levels, a few times a second, his crowd covers at most a
// tenth of what is drawn of him (the scene drawn again without the crowd, and without him).
// Also the trail behind the runner and the crowd in the spray's colour, the castle's
// fill, and the score labels of the win and loss menus. One play per size; only the
// pictures kept are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SceneWindowFixture.h"
#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/DragHint.h"
#include "flow/LevelManager.h"
#include "flow/OrientationNotice.h"
#include "flow/PuzzleHint.h"
#include "frontend/sdl/OffscreenTarget.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "game/GameTypes.h"
#include "objects/Castle.h"
#include "objects/ColorGate.h"
#include "obstacles/Bridge.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

namespace fs = std::filesystem;

// Light and shade scale a colour: hues compare by the colour over its brightest channel.
bool ShotHue(Color p, Color c, float tol = 0.2f) { return SameHue(p, c, tol, 0.15f); }
float Distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

// A phone's screen, or a desktop window (the game in its portrait column).
struct ShotSize {
  int w, h;
  bool desktop = false;
};

// WCAG's relative luminance of an sRGB colour, and the contrast of two luminances.
float Channel(float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(Color c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
float Contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

std::string PathOf(const SceneObject& o) {
  std::string path = o.name;
  for (const Transform* t = o.transform().parent(); t && t->parent(); t = t->parent())
    path = t->gameObject().name + "/" + path;
  return path;
}

// One drawn UI element as the player sees it: a text by the box its letters fill.
struct Drawn {
  const Graphic* graphic;
  Rect box;
  const Text* text;
  Color ink;  // the text's colour as it comes out under any veil drawn over it
};

class ReviewShotTest : public ::testing::TestWithParam<ShotSize>, protected SceneWindow {
 protected:
  void SetUp() override {
    const ShotSize size = GetParam();
    layout = size.desktop ? WindowLayout::Desktop : WindowLayout::Phone;
    // The checks read the game's own part of the frame: on a desktop, its column.
    area = GameLoop::AreaOf(size.w, size.h, layout);
    W = area.width;
    H = area.height;
    dir = fs::path(HUE_REVIEW_DIR) /
          (std::to_string(size.w) + "x" + std::to_string(size.h) + (size.desktop ? "-desktop" : ""));
    fs::create_directories(dir);
    OpenWindow(size.w, size.h, layout);
    if (HasFatalFailure()) return;
    LoadScene("scenes/game");
  }

  // Frames played without drawing them: the picture is drawn only when kept. Held
  // sideways the game asks to turn the phone; the bot plays through that notice, and the
  // pictures show it.
  void Notice(bool shown) {
    for (OrientationNotice* n : tw->FindObjectsOfType<OrientationNotice>()) n->MaxAspect = shown ? 1.0f : 1e9f;
  }
  void Play(int frames) {
    Notice(false);
    for (int i = 0; i < frames; ++i) {
      bot.Act(*tw);
      // Where each guard stands, until it falls: its splat is there.
      if (LevelManager* lm = LevelManager::Instance.get())
        for (const Handle<Ally>& g : lm->Guards)
          if (g && !g->gameObject().destroying()) guardAt[g.get()] = {g, g->transform().position(), g->SkinColor};
      tw->Step(TestWorld::kDt);
      WatchCover();
    }
  }
  template <class Until>
  bool PlayUntil(Until until, int limit = 4000) {
    for (int k = 0; k < limit && !until(); ++k) Play(1);
    return until();
  }
  // The frame as the player sees it, written as `name` when named, and its game area; beside
  // a desktop's column nothing but the backdrop.
  Screenshot Grab(int frames, float dt, const char* name = nullptr) {
    const Screenshot frame = test::Must(loop->Capture(frames, dt));
    if (name) {
      EXPECT_TRUE(test::Ok(frame.WritePng((dir / (std::string(name) + ".png")).string())));
    }
    if (area.width == frame.width && area.height == frame.height) return frame;
    Screenshot game;
    game.width = area.width;
    game.height = area.height;
    game.rgba.resize(static_cast<size_t>(area.width) * area.height * 4);
    int stray = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const size_t from = (static_cast<size_t>(y) * frame.width + x) * 4;
        if (x >= area.x && x < area.x + area.width) {
          std::copy_n(&frame.rgba[from], 4, &game.rgba[(static_cast<size_t>(y) * area.width + x - area.x) * 4]);
        } else {
          const Color c = frame.At(x, y);
          stray += Distance(c, GameLoop::kBackdrop) > 0.02f;
        }
      }
    EXPECT_EQ(stray, 0) << (name ? name : "a frame") << ": the game draws beside its column";
    return game;
  }
  Screenshot Shot(const char* name) {
    bot.Act(*tw);
    Notice(true);
    return Grab(1, TestWorld::kDt, name);
  }

  // Where a world point is seen, when it is on screen and nothing of the UI is drawn over
  // it (panels as large as the screen aside).
  bool Seen(Vec3 p, Vec2& at) {
    Vec3 s = Camera::main(*tw)->WorldToScreenPoint(p);
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= W || s.y >= H) return false;
    for (Graphic* g : tw->FindObjectsOfType<Graphic>()) {
      if (!g->isActiveAndEnabled() || g->color.a < 0.05f || !g->rectTransform()) continue;
      const Rect r = g->rectTransform()->screenRect();
      if (r.width * r.height < 0.5f * W * H && r.Contains({s.x, s.y})) return false;
    }
    at = {s.x, s.y};
    return true;
  }
  // The screen box a standing figure covers, feet to head.
  bool FigureBox(Vec3 feet, Rect& box) {
    Vec2 a, b;
    if (!Seen(feet, a) || !Seen(feet + Vec3{0, 2.0f, 0}, b)) return false;
    const float half = std::fabs(b.y - a.y) * 0.45f + 2;
    box = {std::min(a.x, b.x) - half, std::min(a.y, b.y) - 2, std::fabs(b.x - a.x) + 2 * half,
           std::fabs(b.y - a.y) + 4};
    return true;
  }

  // The screen box of a standing figure, feet to head and shoulder to shoulder, wherever
  // it falls (off the screen too); false when it is behind the camera.
  bool ProjectedBox(const Transform& figure, Rect& box) {
    const Camera* cam = Camera::main(*tw);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    const Vec3 feet = figure.position();
    for (const Vec3 d :
         {Vec3{-0.45f, 0, -0.45f}, Vec3{0.45f, 0, 0.45f}, Vec3{-0.45f, 0, 0.45f}, Vec3{0.45f, 0, -0.45f}})
      for (const float up : {0.0f, 1.9f}) {
        const Vec3 s = cam->WorldToScreenPoint(feet + d + Vec3{0, up, 0});
        if (s.z <= 0) return false;
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
      }
    box = {x0, y0, x1 - x0, y1 - y0};
    return true;
  }
  // Every crowd member and every guard stands wholly on the screen: none cut by its edge.
  void ExpectFightersFramed(const char* phase) {
    if (Sideways()) return;
    std::vector<const Ally*> fighters;
    for (const Handle<Ally>& a : Player::Main->Allys)
      if (a && !a->gameObject().destroying()) fighters.push_back(a.get());
    for (const Handle<Ally>& g : LevelManager::Instance->Guards)
      if (g && !g->gameObject().destroying()) fighters.push_back(g.get());
    ASSERT_GE(fighters.size(), 2u) << phase;
    for (const Ally* a : fighters) {
      Rect box;
      const bool front = ProjectedBox(a->transform(), box);
      EXPECT_TRUE(front && box.x >= 0 && box.y >= 0 && box.xMax() <= W && box.yMax() <= H)
          << phase << ": " << (a->Type == AllyType::Enemy ? "a guard" : "a crowd member") << " at (" << box.x << ", "
          << box.y << ") " << box.width << "x" << box.height << " is cut by the screen's edge";
    }
  }

  // Crowd members seen, and how many of those wear their colour at the chest.
  void CountCrowd(const Screenshot& shot, int& seen, int& coloured) {
    seen = coloured = 0;
    for (const Handle<Ally>& a : Player::Main->Allys) {
      Vec2 at;
      if (!a || !Seen(a->transform().position() + Vec3{0, 0.9f, 0}, at)) continue;
      ++seen;
      coloured += ShotHue(shot.At(static_cast<int>(at.x), static_cast<int>(at.y)), a->SkinColor);
    }
  }

  // Pixels of the castle's fill colour (in light or shade) within the castle body's screen box.
  int CastleFillPixels(const Screenshot& shot, Color fill) {
    MeshRenderer* body = nullptr;
    for (MeshRenderer* r : tw->FindObjectsOfType<MeshRenderer>())
      if (r->gameObject().name == "Body" && Castle::Instance && r->transform().IsChildOf(Castle::Instance->transform()))
        body = r;
    if (!body || !body->mesh) return -1;
    const Bounds b = body->mesh->bounds();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 8; ++k) {
      Vec3 local{k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z};
      Vec3 s = Camera::main(*tw)->WorldToScreenPoint(body->transform().TransformPoint(local));
      if (s.z <= 0) continue;
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    int n = 0;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(H, static_cast<int>(y1)); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x < std::min(W, static_cast<int>(x1)); ++x)
        n += ShotHue(shot.At(x, y), fill, 0.12f);
    return n;
  }

  // Each score label of the menu shown: its text is a number, and the box it fills holds ink of its
  // colour, neither nothing nor a solid block.
  void ExpectScoreLabelsInked(const Screenshot& shot, SceneObject& shown, const char* menu) {
    int labels = 0;
    for (const auto* list : {&LevelManager::Instance->MainScoreText, &LevelManager::Instance->BestScoreText})
      for (const Handle<Text>& t : *list) {
        if (!t || !t->gameObject().activeInHierarchy() || !t->transform().IsChildOf(shown.transform())) continue;
        ++labels;
        EXPECT_FALSE(t->text.empty()) << menu;
        EXPECT_TRUE(std::all_of(t->text.begin(), t->text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            << menu << " label says " << t->text;
        const Rect r = t->gameObject().GetComponent<UIRect>()->screenRect();
        int ink = 0, area = 0;
        for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(H, static_cast<int>(r.yMax())); ++y)
          for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(W, static_cast<int>(r.xMax())); ++x) {
            ++area;
            ink += Distance(shot.At(x, y), t->color) < 0.25f;
          }
        ASSERT_GT(area, 0) << menu << " label " << t->gameObject().name << " is off screen";
        EXPECT_GT(ink, area / 200 + 8) << menu << " label " << t->gameObject().name << " shows no digits";
        EXPECT_LT(ink, area * 9 / 10) << menu << " label " << t->gameObject().name << " is a solid block";
      }
    EXPECT_GE(labels, 2) << menu << " shows the score and the best score";
  }

  // The UI drawn on screen now, in drawing order: what floats over the world (the emoji
  // over a figure, the hand of the lesson, coins flying to the counter) and what dims the
  // whole screen aside; what an opaque screen-sized panel covers is not seen.
  std::vector<Drawn> DrawnUi() {
    std::vector<Drawn> out;
    for (Canvas* c : Canvas::ActiveCanvases(*tw)) {
      if (c->worldSpace()) continue;
      for (const Canvas::Element& e : c->elements()) {
        const Graphic* g = e.graphic.get();
        if (!g || !g->isActiveAndEnabled() || g->color.a < 0.05f) continue;
        bool floating = false;
        for (const Transform* t = &g->transform(); t; t = t->parent())
          floating |= t->gameObject().name == "Emoji" || t->gameObject().name == "DragHint" ||
                      t->gameObject().name == "PuzzleHint" || t->gameObject().name == "Coin";
        if (floating) continue;
        const auto* image = dynamic_cast<const Image*>(g);
        if (image && image->fillMethod != FillMethod::None && image->fillAmount <= 0) continue;
        Drawn d{g, e.rect, dynamic_cast<const Text*>(g), g->color};
        if (d.text) {
          if (d.text->text.empty()) continue;
          const Vec2 size = d.text->preferredSize() * e.unitScale;
          const int a = static_cast<int>(d.text->alignment);
          const float fx = static_cast<float>(a % 3) * 0.5f, fy = 1 - static_cast<float>(a / 3) * 0.5f;
          d.box = {e.rect.x + (e.rect.width - size.x) * fx, e.rect.y + (e.rect.height - size.y) * fy, size.x, size.y};
        }
        if (d.box.width * d.box.height >= 0.5f * static_cast<float>(W * H)) {
          if (g->color.a >= 0.6f) out.clear();
          const float a = g->color.a;
          for (Drawn& under : out)
            under.ink = {under.ink.r * (1 - a) + g->color.r * a, under.ink.g * (1 - a) + g->color.g * a,
                         under.ink.b * (1 - a) + g->color.b * a, 1};
          continue;  // a dimmer
        }
        out.push_back(d);
      }
    }
    return out;
  }

  // Inside the safe area; nothing half over another; each label readable.
  void CheckUi(const Screenshot& shot, const char* phase) {
    const Screen& s = tw->screen;
    const Rect safe{s.safeLeft, s.safeBottom, W - s.safeLeft - s.safeRight, H - s.safeBottom - s.safeTop};
    const std::vector<Drawn> ui = DrawnUi();
    auto inside = [](const Rect& in, const Rect& r, float slack) {
      return r.x >= in.x - slack && r.y >= in.y - slack && r.xMax() <= in.xMax() + slack &&
             r.yMax() <= in.yMax() + slack;
    };
    for (const Drawn& d : ui)
      EXPECT_TRUE(inside(safe, d.box, 1))
          << phase << ": " << PathOf(d.graphic->gameObject()) << " at (" << d.box.x << ", " << d.box.y << ") "
          << d.box.width << "x" << d.box.height << " leaves the safe area";
    for (size_t i = 0; i < ui.size(); ++i)
      for (size_t j = i + 1; j < ui.size(); ++j) {
        const Drawn &a = ui[i], &b = ui[j];
        const Rect& p = a.box;
        const Rect& q = b.box;
        const float w = std::min(p.xMax(), q.xMax()) - std::max(p.x, q.x);
        const float h = std::min(p.yMax(), q.yMax()) - std::max(p.y, q.y);
        if (w <= 1 || h <= 1) continue;
        if (inside(p, q, 1) || inside(q, p, 1)) continue;  // one sits on the other
        const Transform &ta = a.graphic->transform(), &tb = b.graphic->transform();
        if (ta.IsChildOf(tb) || tb.IsChildOf(ta)) continue;  // a part of the other
        if (!a.text && !b.text && ta.parent() == tb.parent() && ta.parent() &&
            ta.parent()->gameObject().GetComponent<Graphic>())
          continue;  // two pictures of one element: a bar's fill and its marks
        ADD_FAILURE() << phase << ": " << PathOf(a.graphic->gameObject()) << " and " << PathOf(b.graphic->gameObject())
                      << " overlap by " << w << "x" << h;
      }
    // A fingertip is about 48 dp wide; a phone is about 411 dp across its narrow side.
    const float dp = static_cast<float>(std::min(W, H)) / 411.0f;
    for (const Drawn& d : ui) {
      if (!d.graphic->gameObject().GetComponent<Button>()) continue;
      EXPECT_TRUE(d.box.width >= 48 * dp && d.box.height >= 48 * dp)
          << phase << ": the button " << PathOf(d.graphic->gameObject()) << " is " << d.box.width / dp << "x"
          << d.box.height / dp << " dp, under a fingertip's 48";
    }
    for (const Drawn& d : ui) {
      if (!d.text) continue;
      const Color ink = d.ink;
      std::vector<float> behind;
      int inked = 0;
      for (int y = std::max(0, static_cast<int>(d.box.y)); y < std::min(H, static_cast<int>(d.box.yMax())); ++y)
        for (int x = std::max(0, static_cast<int>(d.box.x)); x < std::min(W, static_cast<int>(d.box.xMax())); ++x) {
          const Color px = shot.At(x, y);
          const float far = Distance(px, ink);
          if (far < 0.2f)
            ++inked;
          else if (far > 0.45f)
            behind.push_back(Luminance(px));
        }
      const std::string name = PathOf(d.graphic->gameObject());
      EXPECT_GT(inked, 4) << phase << ": " << name << " (\"" << d.text->text << "\") draws no letters";
      if (behind.size() < 8) continue;
      std::nth_element(behind.begin(), behind.begin() + static_cast<long>(behind.size() / 2), behind.end());
      const float ratio = Contrast(Luminance(ink), behind[behind.size() / 2]);
      EXPECT_GE(ratio, 4.5f) << phase << ": " << name << " (\"" << d.text->text << "\") stands at " << ratio
                             << ":1 against what is behind it";
    }
  }

  // The screen box of a world-space thing seen by `cam`: the corners of a local box.
  static Rect Projected(const Camera& cam, const Transform& t, Vec3 lo, Vec3 hi) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 8; ++k) {
      const Vec3 s =
          cam.WorldToScreenPoint(t.TransformPoint({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z}));
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }

  static bool Pressing(const PuzzleHint& h) { return h.Press && h.Press->activeInHierarchy(); }
  static Rect PressRect(const PuzzleHint& h) { return h.Press->GetComponent<UIRect>()->screenRect(); }
  static Rect Union(const Rect& a, const Rect& b) {
    const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.xMax(), b.xMax()) - x, std::max(a.yMax(), b.yMax()) - y};
  }

  // The puzzle's pieces and slots are not crossed by anything they do not own: no particle
  // the puzzle's camera draws lies over a slot or a piece, and the first level's hand leaves
  // every piece's label readable (its rect clear of the label's letters, which show ink).
  void CheckPuzzle(const Screenshot& shot) {
    SprayCombiner* puzzle = tw->FindObjectOfType<SprayCombiner>();
    ASSERT_TRUE(puzzle && puzzle->Cam);
    const Camera& cam = *puzzle->Cam;
    std::vector<std::pair<std::string, Rect>> owned;
    for (const Handle<UIRect>& slot : puzzle->Grids)
      if (slot) owned.push_back({PathOf(slot->gameObject()), slot->screenRect()});
    std::vector<std::pair<const Text*, Rect>> labels;
    for (PipePart* p : tw->FindObjectsOfType<PipePart>()) {
      if (p->gameObject().destroying()) continue;
      owned.push_back({"the piece " + PathOf(p->gameObject()),
                       Projected(cam, p->transform(), {-0.5f, 0, -0.5f}, {0.5f, 0.46f, 0.5f})});
      const Text* label = p->gameObject().GetComponentInChildren<Text>();
      ASSERT_TRUE(label);
      // Its letters' box, on the plane the label is drawn in (facing the camera).
      const Canvas* plane = label->gameObject().GetComponent<Canvas>();
      ASSERT_TRUE(plane && plane->worldSpace());
      const Vec2 size = label->preferredSize();
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
        const Vec3 at =
            cam.WorldToScreenPoint(plane->PlaneToWorld({corner.x * size.x / 2, corner.y * size.y / 2}, &cam));
        x0 = std::min(x0, at.x), y0 = std::min(y0, at.y), x1 = std::max(x1, at.x), y1 = std::max(y1, at.y);
      }
      labels.push_back({label, {x0, y0, x1 - x0, y1 - y0}});
    }
    ASSERT_GE(labels.size(), 2u);
    for (ParticleEmitter* e : tw->FindObjectsOfType<ParticleEmitter>()) {
      if (!e->isActiveAndEnabled() || !cam.cullingMask.Contains(e->gameObject().layer)) continue;
      int over = 0;
      std::string what;
      for (const Particle& dot : e->particles()) {
        const Vec3 at = cam.WorldToScreenPoint(dot.position);
        for (const auto& [name, r] : owned)
          if (r.Contains({at.x, at.y})) ++over, what = name;
      }
      EXPECT_EQ(over, 0) << "puzzle: " << over << " dots of " << PathOf(e->gameObject()) << " lie over the slots and "
                         << "pieces (" << what << ")";
    }
    PuzzleHint* hint = tw->FindObjectOfType<PuzzleHint>();
    const bool lesson = hint && hint->shown() && hint->Hand;
    if (GameData::Main && GameData::Main->LevelIdx == 1) {
      EXPECT_TRUE(lesson) << "the first puzzle shows the hand";
    }
    if (lesson) {
      // It moves over the UI, as a finger does, but never over the letters of a label.
      for (const Drawn& d : DrawnUi())
        if (d.text) labels.push_back({d.text, d.box});
    }
    for (const auto& [label, box] : labels) {
      if (lesson) {
        // The hand, and the ring under its fingertip while it presses.
        const Rect hand =
            Pressing(*hint) ? Union(hint->Hand->screenRect(), PressRect(*hint)) : hint->Hand->screenRect();
        EXPECT_FALSE(hand.Overlaps(box)) << "puzzle: the hand at (" << hand.x << ", " << hand.y << ") " << hand.width
                                         << "x" << hand.height << " covers the label \"" << label->text << "\"";
      }
      int ink = 0;
      for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(H, static_cast<int>(box.yMax())); ++y)
        for (int x = std::max(0, static_cast<int>(box.x)); x < std::min(W, static_cast<int>(box.xMax())); ++x)
          ink += Distance(shot.At(x, y), label->color) < 0.3f;
      EXPECT_GT(ink * 25, static_cast<int>(box.width * box.height))
          << "puzzle: the label \"" << label->text << "\" shows " << ink << " pixels of ink in its " << box.width << "x"
          << box.height << " box";
    }
  }

  // The painter's share of his own screen box that he draws: the frame drawn again, a
  // moment on, without his meshes differs where he is seen.
  void ExpectPainterSeen(const Screenshot& with, const char* phase) {
    if (Sideways()) return ExpectTurnNotice(phase);
    Player* player = Player::Main.get();
    ASSERT_TRUE(player);
    // His box from the feet to the head, whatever is drawn over it.
    const Camera* cam = Camera::main(*tw);
    const Vec3 feet = cam->WorldToScreenPoint(player->transform().position());
    const Vec3 head = cam->WorldToScreenPoint(player->transform().position() + Vec3{0, 1.9f, 0});
    ASSERT_TRUE(feet.z > 0 && head.z > 0) << phase;
    const float half = std::fabs(head.y - feet.y) * 0.3f;
    const Rect box{std::min(feet.x, head.x) - half, std::min(feet.y, head.y), std::fabs(head.x - feet.x) + 2 * half,
                   std::fabs(head.y - feet.y)};
    std::vector<Renderer*> his;
    for (Renderer* r : tw->FindObjectsOfType<Renderer>())
      if (r->enabled() && r->transform().IsChildOf(player->transform()) &&
          (dynamic_cast<MeshRenderer*>(r) || dynamic_cast<SkinnedMeshRenderer*>(r)))
        his.push_back(r);
    ASSERT_FALSE(his.empty());
    for (Renderer* r : his) r->SetEnabled(false);
    Screenshot without = Grab(1, 1e-4f);
    for (Renderer* r : his) r->SetEnabled(true);
    int area = 0, drawn = 0;
    for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(H, static_cast<int>(box.yMax())); ++y)
      for (int x = std::max(0, static_cast<int>(box.x)); x < std::min(W, static_cast<int>(box.xMax())); ++x) {
        ++area;
        drawn += Distance(with.At(x, y), without.At(x, y)) > 0.1f;
      }
    ASSERT_GT(area, 0);
    EXPECT_GE(drawn * 10, area) << phase << ": the painter draws " << drawn << " of the " << area
                                << " pixels of his box: he is hidden";
  }

  // The 3D scene alone as it stands now (the world is not stepped), at the phone's shape
  // scaled down: the pictures of one moment differ only by what is hidden.
  Screenshot SceneNow() {
    int w = 0, h = 0;
    GameLoop::SceneSize(W, H, 1.6e5f, w, h);
    const GlApi& gl = loop->window().gl();
    if (!sceneTarget) sceneTarget = std::make_unique<OffscreenTarget>(gl);
    EXPECT_TRUE(test::Ok(sceneTarget->Bind(w, h)));
    loop->renderer()->Render(*tw, w, h);
    Screenshot s = Screenshot::Capture(gl, w, h);
    OffscreenTarget::Unbind(gl);
    return s;
  }
  static std::vector<Renderer*> DrawnUnder(const Transform& t) {
    std::vector<Renderer*> out;
    for (Renderer* r : t.gameObject().GetComponentsInChildren<Renderer>())
      if (r->enabled() && (dynamic_cast<MeshRenderer*>(r) || dynamic_cast<SkinnedMeshRenderer*>(r))) out.push_back(r);
    return out;
  }
  // The share of the painter's drawn silhouette that his crowd's figures cover: the scene
  // as it is, again without the crowd, and again without the crowd and him. His blob
  // shadow is left out of all three: a figure on his shadow does not hide him.
  float PainterCovered(int& silhouette, Screenshot* shown = nullptr) {
    Player* player = Player::Main.get();
    silhouette = 0;
    if (!player) return 0;
    his = {};
    std::vector<Renderer*> crowd;
    for (const Handle<Ally>& a : player->Allys)
      if (a)
        for (Renderer* r : DrawnUnder(a->transform())) crowd.push_back(r);
    // Him: his body and his gun, not the aim's ring out on the road.
    std::vector<Renderer*> him = DrawnUnder(player->transform());
    if (Transform* ring = player->transform().Find("AimMarker")) {
      him.erase(std::remove_if(him.begin(), him.end(), [&](Renderer* r) { return r->transform().IsChildOf(*ring); }),
                him.end());
    }
    static const int kBlobShadow = Shader::PropertyToID("_BlobShadow");
    std::vector<std::pair<Material*, float>> shadows;
    for (Renderer* r : him)
      if (Material* m = r->sharedMaterial(0); m && m->HasProperty(kBlobShadow)) {
        shadows.emplace_back(m, m->GetFloat(kBlobShadow));
        m->SetFloat(kBlobShadow, 0.0f);
      }
    const Screenshot all = SceneNow();
    for (Renderer* r : crowd) r->SetEnabled(false);
    const Screenshot alone = SceneNow();
    for (Renderer* r : him) r->SetEnabled(false);
    const Screenshot empty = SceneNow();
    for (Renderer* r : him) r->SetEnabled(true);
    for (Renderer* r : crowd) r->SetEnabled(true);
    for (auto& [m, v] : shadows) m->SetFloat(kBlobShadow, v);
    // The drawn colours' distance over the three channels, as Distance() weighs it (0.1 is
    // 25.5 steps of 255), on the bytes: this runs for every pixel of many frames.
    auto differ = [](const uint8_t* p, const uint8_t* q) {
      return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 25;
    };
    int covered = 0;
    Screenshot marked = all;
    his.width = all.width, his.height = all.height;
    his.drawn.assign(static_cast<size_t>(all.width * all.height), 0);
    for (size_t i = 0; i + 3 < all.rgba.size(); i += 4) {
      if (!differ(&alone.rgba[i], &empty.rgba[i])) continue;
      his.drawn[i / 4] = 1;
      ++silhouette;
      const bool hidden = differ(&all.rgba[i], &alone.rgba[i]);
      covered += hidden;
      if (shown) {
        marked.rgba[i] = hidden ? 255 : 0, marked.rgba[i + 1] = hidden ? 0 : 255, marked.rgba[i + 2] = 0;
      }
    }
    if (shown) *shown = std::move(marked);
    return silhouette > 0 ? static_cast<float>(covered) / static_cast<float>(silhouette) : 0.0f;
  }
  // The painter's drawn pixels from the last weighing, at the scene's reduced size.
  struct Silhouette {
    int width = 0, height = 0;
    std::vector<uint8_t> drawn;  // top row first, as the picture
    int top = -1, bottom = -1;   // his highest and lowest drawn rows, counted from the top
  } his;
  // His pixels inside a screen rect (origin bottom left, the window's pixels), of the rows
  // from his top down to `depth` of his drawn height.
  int HisPixelsIn(const Rect& r, float depth = 1) {
    if (his.drawn.empty()) return 0;
    if (his.top < 0) {
      for (int y = 0; y < his.height; ++y)
        for (int x = 0; x < his.width; ++x)
          if (his.drawn[static_cast<size_t>(y * his.width + x)]) {
            if (his.top < 0) his.top = y;
            his.bottom = y;
          }
      if (his.top < 0) return 0;
    }
    const float kx = static_cast<float>(his.width) / static_cast<float>(W);
    const float ky = static_cast<float>(his.height) / static_cast<float>(H);
    const int last = his.top + static_cast<int>(static_cast<float>(his.bottom - his.top) * depth);
    int n = 0;
    for (int y = his.top; y <= last; ++y) {
      const float sy = (static_cast<float>(his.height - y) - 0.5f) / ky;  // the row's screen height
      if (sy < r.y || sy >= r.yMax()) continue;
      for (int x = 0; x < his.width; ++x) {
        const float sx = (static_cast<float>(x) + 0.5f) / kx;
        n += his.drawn[static_cast<size_t>(y * his.width + x)] && sx >= r.x && sx < r.xMax();
      }
    }
    return n;
  }
  // An emoji shown now stands clear of the painter as he is drawn.
  void ExpectEmojiClear(const char* phase) {
    SceneObject* bubble = LevelManager::Instance ? LevelManager::Instance->EmojiNotif.get() : nullptr;
    if (!bubble || !bubble->activeInHierarchy()) return;
    ++emojisSeen;
    const Rect r = bubble->GetComponent<UIRect>()->screenRect();
    EXPECT_EQ(HisPixelsIn(r), 0) << phase << " at frame " << tw->time.frameCount
                                 << ": the emoji bubble sits on the painter";
  }
  // The first level's hand, wherever its press and sway take it, keeps off the painter's
  // head (the upper third of what is drawn of him).
  void ExpectHandClearOfHisHead(const char* phase) {
    std::vector<DragHint*> hints = tw->FindObjectsOfType<DragHint>();
    ASSERT_EQ(hints.size(), 1u);
    UIRect* hand = hints[0]->Hand.get();
    ASSERT_TRUE(hand && hand->gameObject().activeInHierarchy()) << phase << ": the first level shows the hand";
    ASSERT_FALSE(his.drawn.empty());
    const Rect r = hand->screenRect();
    const float perUnit = r.height / hand->sizeDelta.y / hand->transform().localScale().y;
    const float travel = hints[0]->Travel * perUnit, lift = 18 * perUnit;
    const Rect swept{r.x - travel, r.y - 2 * lift, r.width + 2 * travel, r.height + 4 * lift};
    EXPECT_EQ(HisPixelsIn(swept, 1.0f / 3), 0) << phase << ": the hand's sweep (" << swept.x << ", " << swept.y << ") "
                                               << swept.width << "x" << swept.height << " covers the painter's head";
  }
  // During the run (not the war), every few frames: the worst cover kept with where it was.
  void WatchCover() {
    Player* player = Player::Main.get();
    if (!player || !player->isPlaying() || player->Attacking || ++sinceCover < kCoverEvery) return;
    sinceCover = 0;
    ExpectPainterUncovered(coverPhase.c_str());
  }
  void ExpectPainterUncovered(const char* phase) {
    int silhouette = 0;
    Screenshot marked;
    const float share = PainterCovered(silhouette, &marked);
    ++coverSamples;
    ExpectEmojiClear(phase);
    // Too little of him drawn to weigh (the gate's beam and sign in front of him).
    if (silhouette < kLeastSilhouette) return;
    if (share > worstCover) {
      worstCover = share;
      worstCoverAt = std::string(phase) + " at frame " + std::to_string(tw->time.frameCount);
      worstCoverShot = std::move(marked);
      // Where each member stood, from him, and where its slot is.
      const Vec3 me = Player::Main->transform().position();
      worstCoverCrowd.clear();
      for (const Handle<Ally>& a : Player::Main->Allys)
        if (a) {
          const Vec3 p = a->transform().position() - me;
          char line[96];
          std::snprintf(line, sizeof line, "\n  at (%.2f, %.2f), its slot (%.2f, %.2f)", p.x, p.z, a->PosOffset.x,
                        a->PosOffset.z);
          worstCoverCrowd += line;
        }
    }
  }
  // The worst moment of the run must leave the painter in view; its picture is kept
  // (his silhouette green, red where the crowd covers it) when it does not.
  void ExpectCoverHeld() {
    EXPECT_GT(coverSamples, 20) << "the run was watched";
    EXPECT_GT(emojisSeen, 2) << "the emoji bubbles were watched";
    EXPECT_LE(worstCover, kMostCovered) << "the crowd covers " << worstCover * 100 << " % of the painter ("
                                        << worstCoverAt << ", " << coverSamples << " moments watched)"
                                        << worstCoverCrowd;
    if (worstCover > kMostCovered || std::getenv("HUE_COVER_SHOT")) {
      EXPECT_TRUE(test::Ok(worstCoverShot.WritePng((dir / "covered.png").string())));
    }
    std::printf("[ cover ] %dx%d: worst %.1f %% of the painter covered (%s), %d moments\n", W, H, worstCover * 100,
                worstCoverAt.c_str(), coverSamples);
  }

  // The painter's screen box, feet to head, whatever is drawn over it.
  Rect PainterBox() {
    const Camera* cam = Camera::main(*tw);
    const Transform& t = Player::Main->transform();
    const Vec3 feet = cam->WorldToScreenPoint(t.position());
    const Vec3 head = cam->WorldToScreenPoint(t.position() + Vec3{0, 1.9f, 0});
    const float half = std::fabs(head.y - feet.y) * 0.3f;
    return {std::min(feet.x, head.x) - half, std::min(feet.y, head.y), std::fabs(head.x - feet.x) + 2 * half,
            std::fabs(head.y - feet.y)};
  }
  // No part of the end menu shown covers the painter: the climax stays in view.
  void ExpectPainterClearOf(SceneObject& menu, const char* phase) {
    if (Sideways()) return;
    const Rect him = PainterBox();
    ASSERT_TRUE(him.x >= 0 && him.y >= 0 && him.xMax() <= W && him.yMax() <= H)
        << phase << ": the painter's box (" << him.x << ", " << him.y << ") " << him.width << "x" << him.height
        << " is on the screen";
    for (const Drawn& d : DrawnUi()) {
      if (!d.graphic->transform().IsChildOf(menu.transform())) continue;
      const float w = std::min(d.box.xMax(), him.xMax()) - std::max(d.box.x, him.x);
      const float h = std::min(d.box.yMax(), him.yMax()) - std::max(d.box.y, him.y);
      EXPECT_FALSE(w > 0 && h > 0) << phase << ": " << PathOf(d.graphic->gameObject()) << " covers the painter by " << w
                                   << "x" << h;
    }
  }

  bool Sideways() const { return W > H; }
  bool TurnNoticeShown() {
    bool shown = false;
    for (OrientationNotice* n : tw->FindObjectsOfType<OrientationNotice>())
      shown |= n->Panel && n->Panel->activeInHierarchy();
    return shown;
  }
  void ExpectTurnNotice(const char* phase) {
    EXPECT_TRUE(TurnNoticeShown()) << phase << ": held sideways, the game asks to turn the phone";
  }

  Button* ButtonNamed(SceneObject& under, const char* name) {
    for (Button* b : tw->FindObjectsOfType<Button>())
      if (b->gameObject().name == name && b->transform().IsChildOf(under.transform())) return b;
    return nullptr;
  }

  struct Stand {
    Handle<Ally> guard;
    Vec3 at;
    Color colour;
  };
  std::map<const Ally*, Stand> guardAt;
  int W = 0, H = 0;  // the game's area
  WindowLayout layout = WindowLayout::Phone;
  GameArea area;
  fs::path dir;
  std::unique_ptr<OffscreenTarget> sceneTarget;
  static constexpr int kCoverEvery = 10;
  static constexpr float kMostCovered = 0.1f;
  static constexpr int kLeastSilhouette = 100;  // pixels of the scene drawn at 0.16 megapixels
  std::string coverPhase = "the run";
  int sinceCover = 0, coverSamples = 0, emojisSeen = 0;
  float worstCover = 0;
  std::string worstCoverAt, worstCoverCrowd;
  Screenshot worstCoverShot;
  Bot bot{6};
};

TEST_P(ReviewShotTest, EveryPhaseShowsWhatItMust) {
#ifdef HUE_SANITIZE
  GTEST_SKIP() << "drawn in the debug build only: too slow under the sanitizers";
#endif
  LevelManager* lm = LevelManager::Instance.get();
  Player* player = Player::Main.get();
  ASSERT_TRUE(lm && player);

  Play(20);
  Screenshot puzzle = Shot("01_puzzle");
  EXPECT_EQ(GameReport::Collect(*tw)["phase"], "Puzzle");
  if (GetParam().desktop) {
    // A desktop is never asked to turn: the game plays in a column of a phone's shape.
    EXPECT_FALSE(TurnNoticeShown()) << "a desktop window shows the phone's turn notice";
    EXPECT_EQ(W, static_cast<int>(std::lround(H * 9.0 / 16))) << "the desktop's game column";
  }
  CheckUi(puzzle, "puzzle");
  if (!Sideways()) CheckPuzzle(puzzle);
  ExpectPainterSeen(puzzle, "puzzle");

  // Waiting for the press that starts the run, and the settings opened from there.
  ASSERT_TRUE(PlayUntil([&] { return lm->ReadyToPlay && lm->MainMenu && lm->MainMenu->activeInHierarchy(); }));
  Play(2);
  CheckUi(Shot("02_waiting"), "waiting");
  ExpectPainterUncovered("waiting");
  ExpectHandClearOfHisHead("waiting");
  Button* settings = ButtonNamed(*lm->MainMenu, "SettingsButton");
  ASSERT_TRUE(settings);
  settings->Click();
  Screenshot panel = Grab(2, TestWorld::kDt, "03_settings");
  CheckUi(panel, "settings");
  Button* close = ButtonNamed(*lm->MainMenu, "CloseButton");
  ASSERT_TRUE(close);
  close->Click();

  // A colour gate just ahead, the moment before the painter runs through it.
  auto gateAhead = [&] {
    const float z = player->transform().position().z;
    for (ColorGate* g : tw->FindObjectsOfType<ColorGate>())
      if (g->transform().position().z > z + 1.5f && g->transform().position().z < z + 4) return true;
    return false;
  };
  coverPhase = "the first level's run";
  ASSERT_TRUE(PlayUntil(gateAhead)) << "the first level has a gate";
  Screenshot gate = Shot("04_gate");
  CheckUi(gate, "gate");
  ExpectPainterSeen(gate, "gate");
  ExpectPainterUncovered("gate");

  // The run: the road just behind the runner, where no figure stands, shows the trail.
  // Taken where no gate stands between the camera and the crowd.
  auto gateBetween = [&] {
    const float camZ = Camera::main(*tw)->transform().position().z - 1;
    const float crowdZ = player->transform().position().z + 1;
    for (ColorGate* g : tw->FindObjectsOfType<ColorGate>())
      if (g->transform().position().z > camZ && g->transform().position().z < crowdZ) return true;
    return false;
  };
  ASSERT_TRUE(
      PlayUntil([&] { return player->Allys.size() >= 3 && player->transform().position().z > 30 && !gateBetween(); }));
  Screenshot run = Shot("05_run");
  CheckUi(run, "run");
  ExpectPainterSeen(run, "run");
  ExpectPainterUncovered("run");
  if (!Sideways()) {
    std::vector<Color> sprays{player->SprayColor};
    for (ColorGate* g : tw->FindObjectsOfType<ColorGate>()) sprays.push_back(g->GateColor);
    std::vector<Rect> figures;
    Rect box;
    for (Ally* a : tw->FindObjectsOfType<Ally>())
      if (FigureBox(a->transform().position(), box)) figures.push_back(box);
    if (FigureBox(player->transform().position(), box)) figures.push_back(box);
    for (const Handle<Ally>& a : player->Allys)
      if (a) sprays.push_back(a->SkinColor);  // the colours the spray had when they joined
    // Of the road between z0 and z1 from the runner, the samples seen and those in a spray colour.
    const Vec3 runner = player->transform().position();
    auto trailOn = [&](float z0, float z1, int& road, int& trail) {
      road = trail = 0;
      for (float dz = z0; dz <= z1; dz += 0.25f)
        for (float dx = -2.0f; dx <= 2.0f; dx += 0.1f) {
          Vec2 at;
          if (!Seen({runner.x + dx, 0.02f, runner.z + dz}, at)) continue;
          if (std::any_of(figures.begin(), figures.end(), [&](const Rect& f) { return f.Contains(at); })) continue;
          ++road;
          const Color px = run.At(static_cast<int>(at.x), static_cast<int>(at.y));
          trail += std::any_of(sprays.begin(), sprays.end(), [&](Color c) { return ShotHue(px, c); });
        }
    };
    int behind = 0, trail = 0, ahead = 0, paintedAhead = 0;
    trailOn(-6, -1, behind, trail);
    trailOn(18, 22, ahead, paintedAhead);  // past where the spray lands: not yet painted
    ASSERT_GE(behind, 10) << "the road behind the runner is in view";
    ASSERT_GE(ahead, 10) << "the road ahead is in view";
    EXPECT_GE(trail * 12, behind) << "the trail behind the runner wears the spray's colour (" << trail << " of "
                                  << behind << ")";
    EXPECT_GT(trail * ahead, 3 * paintedAhead * behind + 1)
        << "the spray's colour behind the runner is its trail, not the road's (" << trail << " of " << behind
        << " behind, " << paintedAhead << " of " << ahead << " ahead)";
    int seen = 0, coloured = 0;
    CountCrowd(run, seen, coloured);
    ASSERT_GE(seen, 2);
    EXPECT_GE(coloured * 2, seen) << "the crowd wears the spray colour";
  }

  // The war at the castle: the crowd still in its colour; the castle not yet filled.
  ASSERT_TRUE(PlayUntil([&] { return player->Attacking; }));
  Play(40);
  Screenshot war = Shot("06_war");
  CheckUi(war, "war");
  ExpectFightersFramed("war");
  ExpectPainterSeen(war, "war");
  int seen = 0, coloured = 0;
  CountCrowd(war, seen, coloured);
  if (!Sideways()) {
    EXPECT_GE(coloured * 2, seen) << "the crowd at war wears its colour";
  }
  ASSERT_TRUE(Castle::Instance && Castle::Instance->FillMaterial);
  const Color fill = Castle::Instance->FillMaterial->GetColor("_FillColor");
  const int before = CastleFillPixels(war, fill);
  ASSERT_GE(before, 0) << "the castle has a body";

  // Won: the castle fills with colour as the runner rides it.
  ASSERT_TRUE(PlayUntil([&] { return Castle::Instance->currentFillValue() > 0.6f; }));
  Screenshot castle = Shot("07_castle_fill");
  CheckUi(castle, "castle");
  if (!Sideways()) {
    // Where a guard fell, its splat in the guards' colour on the road: paint, not a dark
    // pool. Seen with the figures standing about it drawn away.
    std::vector<Renderer*> figures;
    for (Renderer* r : tw->FindObjectsOfType<Renderer>())
      if (r->enabled() &&
          (r->gameObject().GetComponentInParent<Ally>() || r->transform().IsChildOf(player->transform())))
        figures.push_back(r);
    for (Renderer* r : figures) r->SetEnabled(false);
    Screenshot road = Grab(1, 1e-4f);
    for (Renderer* r : figures) r->SetEnabled(true);
    int looked = 0, splat = 0;
    for (const auto& [guard, stand] : guardAt) {
      (void)guard;
      if (stand.guard && !stand.guard->gameObject().destroying()) continue;  // won over, not fallen
      for (float dx = -0.3f; dx <= 0.3f; dx += 0.1f)
        for (float dz = -0.3f; dz <= 0.3f; dz += 0.1f) {
          Vec2 at;
          if (!Seen(stand.at + Vec3{dx, 0.02f, dz}, at)) continue;
          ++looked;
          splat += ShotHue(road.At(static_cast<int>(at.x), static_cast<int>(at.y)), stand.colour, 0.15f);
        }
    }
    ASSERT_GE(looked, 10) << "a fallen guard's place is in view (" << guardAt.size() << " guards)";
    EXPECT_GE(splat * 4, looked * 3) << "where the guard fell the road shows its colour (" << splat << " of " << looked
                                     << ")";
  }

  ASSERT_TRUE(PlayUntil([&] { return lm->WinMenu && lm->WinMenu->activeInHierarchy(); }));
  Screenshot win = Shot("08_win");
  CheckUi(win, "win");
  if (!Sideways()) ExpectScoreLabelsInked(win, *lm->WinMenu, "the win menu");
  ExpectPainterClearOf(*lm->WinMenu, "win");
  // The lift goes on up to the top of the castle, the menu standing: still in the clear.
  Notice(false);
  for (int i = 0; i < 150; ++i) tw->Step(TestWorld::kDt);  // nobody presses Next meanwhile
  ASSERT_TRUE(lm->WinMenu->activeInHierarchy());
  Notice(true);
  Screenshot top = Grab(1, TestWorld::kDt, "08b_win_lift_top");
  CheckUi(top, "win, the lift at the top");
  ExpectPainterClearOf(*lm->WinMenu, "win, the lift at the top");

  // The second level has bridges: one just ahead of the painter.
  auto bridgeAhead = [&] {
    const float z = player->transform().position().z;
    if (!player->isPlaying()) return false;
    for (Bridge* b : tw->FindObjectsOfType<Bridge>())
      if (b->transform().position().z > z + 3 && b->transform().position().z < z + 12) return true;
    return false;
  };
  coverPhase = "the second level's run";
  ASSERT_TRUE(PlayUntil(bridgeAhead, 6000));
  Screenshot bridge = Shot("09_bridge");
  CheckUi(bridge, "bridge");
  ExpectPainterSeen(bridge, "bridge");
  ExpectPainterUncovered("bridge");
  // On over the bridges to the castle.
  ASSERT_TRUE(PlayUntil([&] { return player->Attacking || !player->isPlaying(); }, 6000));
  ExpectCoverHeld();

  // The level after this one is lost: a road to the finish with nobody on it.
  std::ifstream in(std::string(HUE_SOURCE_DIR) + "/tests/e2e/levels/RoadToTheFinish.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto fixture = std::make_shared<Template>("e2e/RoadToTheFinish");
  ASSERT_TRUE(test::Ok(fixture->Parse(text.str(), library)));
  lm->DebugLevel = fixture;
  ASSERT_TRUE(PlayUntil([&] { return GameReport::Outcome(*lm) == "lost"; }, 20000)) << GameReport::Collect(*tw).dump();
  ASSERT_TRUE(PlayUntil([&] { return lm->GameOverMenu && lm->GameOverMenu->activeInHierarchy(); }))
      << GameReport::Collect(*tw).dump();
  Screenshot loss = Shot("10_loss");
  CheckUi(loss, "loss");
  ExpectPainterClearOf(*lm->GameOverMenu, "loss");
  if (!Sideways()) ExpectScoreLabelsInked(loss, *lm->GameOverMenu, "the loss menu");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ReviewShotTest,
                         ::testing::Values(ShotSize{540, 960}, ShotSize{720, 1280}, ShotSize{1080, 2400},
                                           ShotSize{1170, 2532}, ShotSize{2400, 1080}, ShotSize{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<ShotSize>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h) +
                                  (i.param.desktop ? "_desktop" : "");
                         });

}  // namespace
}  // namespace hue::test
