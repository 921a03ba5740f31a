/*
 * Checks the UI from layout to clicks: canvas scaling, element rects, the triangles drawn for
 * images and text, hit tests, and button actions loaded from JSON. Tests build objects in a
 * TestWorld, then read results straight from screenRect(), BuildDrawList() or RaycastAll(), mostly
 * without stepping the world. Shapes are judged by sampling the draw list's triangles with Covered
 * and Coverage, not by comparing vertices. Clicks do need frames: the pointer is pressed and
 * released on the world's input, and Step() lets the button react. Screen coordinates are pixels
 * with y pointing up from the lower left corner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UiDrawList.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

// The dot on tw reaches the test wrapper (Reset, Step), the arrow reaches the world inside it.
class UiTest : public ::testing::Test {
 protected:
  // Also sets the world's screen size, so a second canvas made with another size would rescale the
  // first one too. On a 1080 x 1920 screen one canvas unit is one pixel, which keeps the expected
  // numbers readable.
  Canvas& MakeCanvas(int width, int height, float match = 0, const char* name = "Canvas") {
    tw->screen.width = width;
    tw->screen.height = height;
    SceneObject& o = tw->CreateObject(name);
    auto* c = o.AddComponent<Canvas>();
    c->referenceResolution = {1080, 1920};
    c->matchWidthOrHeight = match;
    return *c;
  }
  // An element with an image, laid out by its anchors, pivot, size and position.
  Image& AddImage(Transform& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
                  Vec2 position = {}) {
    SceneObject& o = tw->CreateObject(name, &parent);
    auto* r = o.AddComponent<UIRect>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetPivot(pivot);
    // With both anchors at one point this is the element's size; with anchors apart it is added to
    // the span between them, so {-60, -60} on a full stretch leaves 30 units free on every side.
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return *o.AddComponent<Image>();
  }
  // The component's object must carry a UIRect, as those made by AddImage do.
  static Rect RectOf(const Component& c) { return c.gameObject().GetComponent<UIRect>()->screenRect(); }
  // Keeps the order of the hits, so comparing the names checks what lies on top as well as what
  // was hit.
  std::vector<std::string> HitNames(Vec2 p) {
    std::vector<std::string> names;
    for (const auto& h : EventSystem::RaycastAll(*tw, p)) names.push_back(h.gameObject->name);
    return names;
  }

  TestWorld tw;
};

// A thousandth of a pixel absorbs the float rounding of scaled layouts. The checks do not stop at
// the first mismatch, so a wrong rect reports all its wrong sides.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST(UiCanvasList, EachWorldListsItsOwnCanvasesInDrawingOrder) {
  TestWorld a, b;
  // Returns the canvas so that a test can switch it off later; sortOrder and the render mode are
  // set after creation, and the list must reflect them.
  auto make = [](TestWorld& w, const char* name, int sortOrder, bool worldSpace = false) {
    auto* c = w->CreateObject(name).AddComponent<Canvas>();
    c->sortOrder = sortOrder;
    if (worldSpace) c->renderMode = CanvasRenderMode::WorldSpace;
    return c;
  };
  auto names = [](TestWorld& w) {
    std::vector<std::string> out;
    for (Canvas* c : Canvas::ActiveCanvases(*w)) out.push_back(c->gameObject().name);
    return out;
  };
  EXPECT_TRUE(names(a).empty()) << "a world with no canvas lists none";
  // Made interleaved across the worlds: each keeps its own creation order for ties.
  make(a, "menu", 1);
  make(b, "other", 0);
  Canvas* hud = make(a, "hud", 0);
  make(a, "popup", 1);
  make(a, "bar", 7, true);
  // The world-space canvas leads in spite of its sort order of 7; the rest follow by sort order,
  // and the tie at 1 goes to "menu", which was made before "popup".
  EXPECT_EQ(names(a), (std::vector<std::string>{"bar", "hud", "menu", "popup"}));
  EXPECT_EQ(names(b), (std::vector<std::string>{"other"}));

  // A disabled canvas leaves the list at once, with no step in between.
  hud->SetEnabled(false);
  EXPECT_EQ(names(a), (std::vector<std::string>{"bar", "menu", "popup"}));
  hud->SetEnabled(true);
  // The list is read only after a step, so nothing here promises that a destroyed canvas leaves it
  // any sooner.
  a->Destroy(*a->Find("menu"));
  a.Step();
  EXPECT_EQ(names(a), (std::vector<std::string>{"bar", "hud", "popup"})) << "re-enabled, it keeps its place";
}

TEST_F(UiTest, ScaleFollowsTheScreenByWidthHeightOrABlend) {
  struct Case {
    int w, h;
    float match, scale;
    ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight;
  };
  // A match of 0 takes width over 1080, 1 takes height over 1920. The blend is geometric: on 1280
  // x 720 the two ratios are 1.185 and 0.375, and halfway gives the square root of their product,
  // 0.667, where a plain average would give 0.78. Expand takes the smaller ratio and Shrink the
  // larger: 2400 x 1080 gives 0.5625 or 2.222.
  const Case cases[] = {
      {540, 960, 0, 0.5f},
      {1080, 1920, 0, 1.0f},
      {1080, 1920, 1, 1.0f},
      {1280, 720, 0, 1280.0f / 1080.0f},
      {1280, 720, 1, 720.0f / 1920.0f},
      {1280, 720, 0.5f, std::sqrt(1280.0f / 1080.0f * 720.0f / 1920.0f)},
      // Expand fits the whole reference on the screen: by the width on a tall phone, by the
      // height on one held sideways; Shrink covers the screen with it.
      {1080, 2400, 0, 1.0f, ScreenMatchMode::Expand},
      {2400, 1080, 0, 1080.0f / 1920.0f, ScreenMatchMode::Expand},
      {2400, 1080, 0, 2400.0f / 1080.0f, ScreenMatchMode::Shrink},
  };
  for (const Case& c : cases) {
    // Starts every case from a fresh world, so canvases and elements of the previous screen size
    // don't pile up.
    tw.Reset();
    Canvas& canvas = MakeCanvas(c.w, c.h, c.match);
    canvas.screenMatchMode = c.mode;
    EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
    // A 200 x 100 badge in the top right corner, 20 and 40 units in from the edges.
    Image& badge = AddImage(canvas.transform(), "Badge", {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -40});
    // At 540 x 960 k is 0.5, so the badge's left edge is 540 - 10 - 100 = 430 and its bottom 960 -
    // 20 - 50 = 890, with a size of 100 x 50.
    const float k = c.scale;
    ExpectRect(RectOf(badge), c.w - 20 * k - 200 * k, c.h - 40 * k - 100 * k, 200 * k, 100 * k);
    // A stretched panel inset by 30 units keeps to the screen's own size.
    Image& panel = AddImage(canvas.transform(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-60, -60});
    // At the same size the inset is 15 px on each side, leaving 510 x 930. The panel's span comes
    // from the screen, and only the inset is scaled.
    ExpectRect(RectOf(panel), 30 * k, 30 * k, c.w - 60 * k, c.h - 60 * k);
  }
}

TEST_F(UiTest, TopElementsStayInsideTheSafeArea) {
  Canvas& canvas = MakeCanvas(1080, 1920);
  // The insets shrink the area that anchors refer to, but not the scale: the corner image stays
  // 100 px wide, where a scale taken from the 1055 px left over would make it about 97.7.
  tw->screen.safeTop = 90;
  tw->screen.safeBottom = 40;
  tw->screen.safeLeft = 25;
  Image& corner = AddImage(canvas.transform(), "Corner", {0, 1}, {0, 1}, {0, 1}, {100, 100});
  Image& footer = AddImage(canvas.transform(), "Footer", {0, 0}, {1, 0}, {0.5f, 0}, {0, 80});
  ExpectRect(RectOf(corner), 25, 1920 - 90 - 100, 100, 100);
  ExpectRect(RectOf(footer), 25, 40, 1080 - 25, 80);
  // A background that ignores the insets covers the notch too.
  canvas.useSafeArea = false;
  // The changed flag counts at the next read of the rect, without a step: the top edge is back at
  // 1920.
  ExpectRect(RectOf(corner), 0, 1820, 100, 100);
}

TEST_F(UiTest, ChildrenFollowTheirParentAndItsScale) {
  Canvas& canvas = MakeCanvas(540, 960);  // half the reference: 1 unit is 0.5 px
  Image& panel = AddImage(canvas.transform(), "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200});
  Image& icon = AddImage(panel.transform(), "Icon", {0, 0}, {0, 0}, {0, 0}, {40, 40}, {10, 10});
  // The panel's 400 x 200 units become 200 x 100 px round the centre (270, 480), so its lower left
  // corner is (170, 430). The icon hangs from that corner, 10 units or 5 px in.
  ExpectRect(RectOf(panel), 270 - 100, 480 - 50, 200, 100);
  ExpectRect(RectOf(icon), 170 + 5, 430 + 5, 20, 20);
  // Scaling the panel scales the icon about the panel's pivot (the screen centre).
  panel.transform().SetLocalScale({2, 2, 1});
  ExpectRect(RectOf(panel), 70, 380, 400, 200);
  // The icon's corner was 95 px left of and 45 px below the pivot. Doubled, that is 190 and 90,
  // which puts it at (80, 390), with its size doubled as well.
  ExpectRect(RectOf(icon), 270 + (175 - 270) * 2, 480 + (435 - 480) * 2, 40, 40);
  // The icon's own scale shrinks it about its pivot, its lower left corner.
  icon.transform().SetLocalScale({0.5f, 0.5f, 1});
  // Only the size halves; the corner stays at (80, 390) because it is the pivot.
  ExpectRect(RectOf(icon), 80, 390, 20, 20);
}

TEST_F(UiTest, AScreenPointAssignedToAnElementReadsBack) {
  Canvas& canvas = MakeCanvas(540, 960);
  Image& panel = AddImage(canvas.transform(), "Panel", {0, 1}, {1, 1}, {0.5f, 1}, {0, 300}, {0, -50});
  // Together with the canvas scale of 0.5 this makes one unit inside the panel 0.75 px, so
  // SetPosition has to undo the parent's scale and the anchor offset to land on a pixel.
  panel.transform().SetLocalScale({1.5f, 1.5f, 1});
  Image& coin = AddImage(panel.transform(), "Coin", {0.2f, 0.5f}, {0.2f, 0.5f}, {0.5f, 0.5f}, {64, 64});
  UIRect& r = *coin.gameObject().GetComponent<UIRect>();
  // The last point lies outside the 540 x 960 screen: positions must not be clamped to it.
  for (Vec3 p : {Vec3{100, 200, 0}, Vec3{512.5f, 37, 0}, Vec3{-30, 1000, 0}}) {
    r.SetPosition(p);
    Vec3 back = r.position();
    EXPECT_NEAR(back.x, p.x, 1e-3f);
    EXPECT_NEAR(back.y, p.y, 1e-3f);
    Vec2 centre = r.screenRect().center();  // the pivot is the centre
    EXPECT_NEAR(centre.x, p.x, 1e-3f);
    EXPECT_NEAR(centre.y, p.y, 1e-3f);
  }
}

// Fraction of the rect covered by the list's triangles, sampled on a grid, and
// whether one point is covered.
bool Covered(const UiDrawList& list, Vec2 p) {
  // Every three indices make one triangle; the bound on i + 2 keeps an incomplete group at the end
  // from being read.
  for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
    Vec3 a = list.vertices[list.indices[i]].position, b = list.vertices[list.indices[i + 1]].position,
         c = list.vertices[list.indices[i + 2]].position;
    // The cross product of the edge u to v and the line u to q: its sign tells on which side of
    // the edge the point lies, and it is zero on the edge.
    auto side = [](Vec3 u, Vec3 v, Vec2 q) { return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x); };
    float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    // A point is outside when it is on the left of one edge and on the right of another. Testing
    // for mixed signs works for either winding, and points exactly on an edge count as covered.
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}
// Takes 40000 samples at the centres of a 200 x 200 grid, so no sample sits on the rect's own
// border. A sample under several triangles counts once, so overlapping triangles don't raise the
// result. One column or row is worth 0.005, which is why callers allow 0.01.
float Coverage(const UiDrawList& list, const Rect& r) {
  int inside = 0, n = 200;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (Covered(list, {r.x + (x + 0.5f) * r.width / n, r.y + (y + 0.5f) * r.height / n})) ++inside;
  return static_cast<float>(inside) / static_cast<float>(n * n);
}

TEST_F(UiTest, FillsCoverTheirFraction) {
  Canvas& canvas = MakeCanvas(1080, 1920);
  Image& bar = AddImage(canvas.transform(), "Bar", {0, 0}, {0, 0}, {0, 0}, {400, 100}, {100, 100});
  const Rect r{100, 100, 400, 100};
  // A point with a negative x is not checked: a full fill has no outside point and an empty fill
  // no inside one.
  struct Case {
    FillMethod method;
    int origin;
    float amount, covered;
    Vec2 in, out;  // a point inside the fill and one outside it (fractions of the rect)
  };
  // An amount of 1.7 is cut to a full bar. Radial angles are measured as if the rect were square:
  // on this 400 x 100 bar an eighth of a turn reaches from the bottom centre exactly to the lower
  // left corner and covers 0.125 of the area. A true 45 degree angle in pixels would cover only
  // about 0.03.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.3f, 0.3f, {0.29f, 0.5f}, {0.31f, 0.5f}},
      {FillMethod::Horizontal, 1, 0.3f, 0.3f, {0.71f, 0.5f}, {0.69f, 0.5f}},
      {FillMethod::Vertical, 0, 0.6f, 0.6f, {0.5f, 0.59f}, {0.5f, 0.61f}},
      {FillMethod::Horizontal, 0, 1.7f, 1.0f, {0.99f, 0.5f}, {-1, -1}},
      {FillMethod::Horizontal, 0, 0.0f, 0.0f, {-1, -1}, {0.01f, 0.5f}},
      // Clockwise from the bottom: down, then left, then up.
      {FillMethod::Radial360, 0, 0.25f, 0.25f, {0.25f, 0.25f}, {0.75f, 0.25f}},
      {FillMethod::Radial360, 0, 0.125f, 0.125f, {0.4f, 0.02f}, {0.02f, 0.4f}},
      {FillMethod::Radial360, 0, 0.5f, 0.5f, {0.25f, 0.75f}, {0.75f, 0.75f}},
      {FillMethod::Radial360, 0, 0.75f, 0.75f, {0.75f, 0.75f}, {0.75f, 0.25f}},
      {FillMethod::Radial360, 2, 0.25f, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},
      {FillMethod::Radial360, 0, 1.0f, 1.0f, {0.99f, 0.01f}, {-1, -1}},
      {FillMethod::Radial360, 0, 0.0f, 0.0f, {-1, -1}, {0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    bar.fillMethod = c.method;
    bar.fillOrigin = c.origin;
    bar.fillAmount = c.amount;
    UiDrawList list;
    // A screen-space canvas needs no camera. The bar is its only element, so the triangles found
    // are the bar's.
    canvas.BuildDrawList(list, nullptr);
    std::string what = std::string(EnumNames<FillMethod>::names[static_cast<int>(c.method)]) + " origin " +
                       std::to_string(c.origin) + " amount " + std::to_string(c.amount);
    EXPECT_NEAR(Coverage(list, r), c.covered, 0.01f) << what;
    // Turns fractions of the rect into pixels, so the same test points serve any rect.
    auto at = [&](Vec2 f) { return Vec2{r.x + f.x * r.width, r.y + f.y * r.height}; };
    if (c.in.x >= 0) {
      EXPECT_TRUE(Covered(list, at(c.in))) << what;
    }
    if (c.out.x >= 0) {
      EXPECT_FALSE(Covered(list, at(c.out))) << what;
    }
  }
  // Counter-clockwise from the bottom, a quarter is the lower right.
  bar.fillMethod = FillMethod::Radial360;
  bar.fillOrigin = 0;
  bar.fillAmount = 0.25f;
  // The same quarter as the clockwise case above, mirrored: the points that were inside and
  // outside change places.
  bar.fillClockwise = false;
  UiDrawList list;
  canvas.BuildDrawList(list, nullptr);
  EXPECT_TRUE(Covered(list, {r.x + 0.75f * r.width, r.y + 0.25f * r.height}));
  EXPECT_FALSE(Covered(list, {r.x + 0.25f * r.width, r.y + 0.25f * r.height}));
}

// A chunky panel: its corners rounded off, its rim round it and its shadow under it,
// all plain colour under the panel's own; a bar filled to a fraction rounds its fill.
TEST_F(UiTest, ARoundedPanelClearsItsCornersAndStandsOnItsRimAndShadow) {
  Canvas& canvas = MakeCanvas(1080, 1920);
  Image& panel = AddImage(canvas.transform(), "Panel", {0, 0}, {0, 0}, {0, 0}, {400, 200}, {100, 100});
  const Rect r{100, 100, 400, 200};
  panel.cornerRadius = 40;
  UiDrawList list;
  canvas.BuildDrawList(list, nullptr);
  // With a radius of 40 the corner's circle is centred 40 px in from both edges. A point 3 px in
  // is about 52 px from that centre and so cut off; one 14 px in is about 37 px away and so kept.
  EXPECT_FALSE(Covered(list, {r.x + 3, r.y + 3})) << "the corner is rounded off";
  EXPECT_FALSE(Covered(list, {r.xMax() - 3, r.yMax() - 3}));
  for (Vec2 p : {r.center(), Vec2{r.x + 2, r.center().y}, Vec2{r.center().x, r.yMax() - 2}, Vec2{r.x + 14, r.y + 14}})
    EXPECT_TRUE(Covered(list, p)) << p.x << ", " << p.y;
  // Each corner loses its 40 x 40 square less a quarter disc. The four together lose about 1373 of
  // 80000 square pixels, so about 0.983 stays covered; square corners would miss that by more than
  // the tolerance.
  EXPECT_NEAR(Coverage(list, r), 1 - (4 - kPi) * 40 * 40 / (400 * 200), 0.01f);

  panel.outlineColor = {0, 0, 0, 1};
  panel.outlineWidth = 5;
  panel.shadowColor = {0, 0, 0, 0.3f};
  panel.shadowOffset = {0, -20};
  // The list is reused, so the triangles of the plain panel are dropped first and cannot answer
  // for the rim or the shadow.
  list.Clear();
  canvas.BuildDrawList(list, nullptr);
  EXPECT_TRUE(Covered(list, {r.center().x, r.y - 3})) << "the rim stands out of the panel";
  // This point is 20 px down, past the 5 px rim, so only the shadow can cover it. The point above
  // the panel is past the rim on the side the shadow moves away from.
  EXPECT_TRUE(Covered(list, {r.center().x, r.y - 20})) << "the shadow shows below it";
  EXPECT_FALSE(Covered(list, {r.center().x, r.yMax() + 10})) << "and nothing above it";
  // Drawn shadow first, the panel's own colour last.
  EXPECT_FLOAT_EQ(list.vertices.front().color.a, 0.3f);
  EXPECT_EQ(list.vertices.back().color.r, panel.color.r);

  // A bar filled to 30 %: the fill rounds its own end, not the bar's.
  panel.outlineColor = panel.shadowColor = {0, 0, 0, 0};
  // Covered ignores colour, so the rim and shadow were turned off first through zero alpha. The
  // fill is 120 px wide and ends at x = 220; the point 2 px in from its lower right corner must be
  // clear, though the bar itself goes on to x = 500.
  panel.fillMethod = FillMethod::Horizontal;
  panel.fillAmount = 0.3f;
  list.Clear();
  canvas.BuildDrawList(list, nullptr);
  EXPECT_TRUE(Covered(list, {r.x + 0.15f * r.width, r.center().y}));
  EXPECT_FALSE(Covered(list, {r.x + 0.3f * r.width - 2, r.y + 2})) << "the fill's end is rounded";
  EXPECT_FALSE(Covered(list, {r.x + 0.5f * r.width, r.center().y}));
}

TEST_F(UiTest, HitsListTopmostFirstAndOnlyRaycastTargets) {
  Canvas& back = MakeCanvas(1080, 1920, 0, "Back");
  Image& panel = AddImage(back.transform(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  // The tree is drawn parent first: Panel, First, Deep, Second, and hits come back in reverse. So
  // Second, a later sibling, lies above Deep, although Deep is nested one level further down.
  Image& first = AddImage(panel.transform(), "First", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300});
  Image& second = AddImage(panel.transform(), "Second", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
  AddImage(first.transform(), "Deep", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
  Image& ghost = AddImage(panel.transform(), "Ghost", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {500, 500});
  // At 500 px wide the ghost covers all three points tested below, so it would show up in every
  // list if its flag were ignored.
  ghost.raycastTarget = false;
  const Vec2 centre{540, 960};

  // Later siblings above earlier ones, children above their parents.
  EXPECT_EQ(HitNames(centre), (std::vector<std::string>{"Second", "Deep", "First", "Panel"}));
  // First reaches 150 px from the centre and Second 100, so at 120 only First is left above the
  // panel, and at 200 neither is.
  EXPECT_EQ(HitNames({540 + 120, 960}), (std::vector<std::string>{"First", "Panel"}));
  EXPECT_EQ(HitNames({540 + 200, 960}), (std::vector<std::string>{"Panel"}));

  // A canvas of higher sort order comes first, though made later; a world-space one never.
  Canvas& front = MakeCanvas(1080, 1920, 0, "Front");
  front.sortOrder = 5;
  AddImage(front.transform(), "Popup", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50});
  Canvas& bars = MakeCanvas(1080, 1920, 0, "Bars");
  // Its bar is large enough to cover the whole screen, so its absence from the hits is due to the
  // render mode and not to a miss.
  bars.renderMode = CanvasRenderMode::WorldSpace;
  AddImage(bars.transform(), "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {5000, 5000});
  EXPECT_EQ(HitNames(centre), (std::vector<std::string>{"Popup", "Second", "Deep", "First", "Panel"}));

  // Hiding takes effect at once, in the same frame; so does turning a target off.
  second.gameObject().SetActive(false);
  // Turning off a parent's raycast target leaves its child in play: Deep is still hit.
  first.raycastTarget = false;
  EXPECT_EQ(HitNames(centre), (std::vector<std::string>{"Popup", "Deep", "Panel"}));
  front.gameObject().SetActive(false);
  // Disabling the image component hides only the panel's own picture. Its children stay active,
  // unlike those of the object switched off above.
  panel.SetEnabled(false);
  EXPECT_EQ(HitNames(centre), (std::vector<std::string>{"Deep"}));
  // Only the full-screen panel covered this corner, and its image is now disabled.
  EXPECT_FALSE(EventSystem::IsPointerOverUI(*tw, {5, 5}));
  EXPECT_TRUE(EventSystem::IsPointerOverUI(*tw, centre));

  // A moved element is found where it went.
  UIRect& deep = *first.transform().GetChild(0)->gameObject().GetComponent<UIRect>();
  deep.SetPosition({100, 100, 0});
  EXPECT_EQ(HitNames({100, 100}), (std::vector<std::string>{"Deep"}));
  EXPECT_TRUE(HitNames(centre).empty());
}

// A menu's controller: what the buttons call.
class MenuProbe : public Component {
 public:
  // The starting values -1, false and the empty name mean not called, so a test can see which
  // method ran and that the others did not. Restart and Quit share the counter.
  int restarts = 0, lastLevel = -1;
  bool lastNew = false;
  float lastVolume = -1;
  std::string lastName;
  void Restart(bool isNew) {
    ++restarts;
    lastNew = isNew;
  }
  void Pick(int level) { lastLevel = level; }
  void Volume(float v) { lastVolume = v; }
  void Name(std::string n) { lastName = std::move(n); }
  void Quit() { ++restarts; }
  // These names are what "method" in the data refers to. The parameter type of each method decides
  // which "argument" the data may give, so changing a signature here changes which bindings load.
  static void Reflect(TypeBuilder<MenuProbe>& t) {
    t.Method("Restart", &MenuProbe::Restart)
        .Method("Pick", &MenuProbe::Pick)
        .Method("Volume", &MenuProbe::Volume)
        .Method("Name", &MenuProbe::Name)
        .Method("Quit", &MenuProbe::Quit);
  }
};

class UiButtonTest : public UiTest {
 protected:
  // The registry is global, while this runs before each test and again for each case of the action
  // test, so registering the same type repeatedly has to work.
  void SetUp() override {
    TypeRegistry::Global().Register<MenuProbe>("TestMenuProbe");
    tw->screen = {1080, 1920};
    tw->assets = &lib;
  }
  // A canvas with the controller and one button centred at (540, 960), 400 x 200 px.
  std::string Menu(const std::string& action) {
    // The rect has a size but no position, so it sits at the screen's centre and spans x 340 to
    // 740 and y 860 to 1060. The action becomes the first entry of the onClick list, hence the [0]
    // in the expected errors.
    return R"({"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Controller", "components": [{"type": "TestMenuProbe"}]},
      {"name": "Menu", "children": [
        {"name": "Next", "components": [{"type": "UIRect", "sizeDelta": [400, 200]}, {"type": "Image"},
                                        {"type": "Button", "onClick": [)" +
           action + R"(]}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "Next"}]}]}]}]})";
  }
  // Loading can fail while the JSON is parsed or while the objects are made. Both ways return null
  // with the message in error, so callers needn't know which stage found the problem; on success
  // error is left alone.
  SceneObject* Build(const std::string& action, std::string& error) {
    Template t("ui/Menu");
    if (Status parsed = t.Parse(Menu(action), lib); !parsed) {
      error = parsed.error().message;
      return nullptr;
    }
    Result<SceneObject*> root = Instantiate(*tw, t, nullptr);
    if (!root) error = root.error().message;
    return root.value_or(nullptr);
  }
  // The controller must be a direct child of the root, as Menu() lays it out.
  MenuProbe& Probe(SceneObject& root) {
    return *root.transform().Find("Controller")->gameObject().GetComponent<MenuProbe>();
  }
  // Normally the press is seen in one frame and the release in the next. With sameFrame both reach
  // the input before a single step, as with a very quick tap on a slow frame.
  void Tap(Vec2 down, Vec2 up, bool sameFrame = false) {
    tw->input.PressPointer(down);
    if (!sameFrame) tw.Step();
    tw->input.MovePointer(up);
    tw->input.ReleasePointer(up);
    tw.Step();
  }
  AssetLibrary lib;
};

TEST_F(UiButtonTest, ActionsFromDataRunOnAClick) {
  struct Case {
    std::string action;
    int restarts, level;
    bool isNew;
    float volume;
    std::string name;
  };
  // The float method takes the whole number 2 as well as 0.25. Both are exact in binary, so the
  // results can be compared for equality.
  const Case cases[] = {
      {R"({"target": "Controller", "method": "Restart", "argument": true})", 1, -1, true, -1, ""},
      {R"({"target": "Controller", "method": "Pick", "argument": 7})", 0, 7, false, -1, ""},
      {R"({"target": "Controller", "method": "Volume", "argument": 2})", 0, -1, false, 2, ""},
      {R"({"target": "Controller", "method": "Volume", "argument": 0.25})", 0, -1, false, 0.25f, ""},
      {R"({"target": "Controller", "method": "Name", "argument": "x2"})", 0, -1, false, -1, "x2"},
      {R"({"target": "Controller", "method": "Quit"})", 1, -1, false, -1, ""},
  };
  for (const Case& c : cases) {
    tw.Reset();
    // Run again by hand so that the world after Reset has its screen size, and the library the
    // template is instantiated with.
    SetUp();
    std::string error;
    SceneObject* root = Build(c.action, error);
    ASSERT_TRUE(root) << error;
    tw.Step();
    // The pointer moves 20 px each way between press and release but stays on the button, which
    // still counts as a click.
    Tap({540, 960}, {560, 980});
    MenuProbe& p = Probe(*root);
    EXPECT_EQ(p.restarts, c.restarts) << c.action;
    EXPECT_EQ(p.lastLevel, c.level) << c.action;
    EXPECT_EQ(p.lastNew, c.isNew) << c.action;
    EXPECT_EQ(p.lastVolume, c.volume) << c.action;
    EXPECT_EQ(p.lastName, c.name) << c.action;
  }
}

TEST_F(UiButtonTest, OnlyAPressAndReleaseOverTheShownButtonClick) {
  std::string error;
  SceneObject* root = Build(R"({"target": "Controller", "method": "Restart", "argument": false})", error);
  ASSERT_TRUE(root) << error;
  MenuProbe& p = Probe(*root);
  tw.Step();
  Tap({540, 960}, {540, 960}, /*sameFrame=*/true);  // a tap inside one frame
  EXPECT_EQ(p.restarts, 1);
  // The far point (900, 1800) is outside the button's span, so each of these two taps has only one
  // end on the button, and the count must stay at 1.
  Tap({540, 960}, {900, 1800});  // dragged off before the release
  Tap({900, 1800}, {540, 960});  // pressed elsewhere
  EXPECT_EQ(p.restarts, 1);

  // Hidden, the button neither clicks nor takes hits.
  SceneObject& menu = root->transform().Find("Menu")->gameObject();
  // The button's parent is switched off, not the button itself, so being hidden has to be taken
  // from the ancestors.
  menu.SetActive(false);
  EXPECT_FALSE(EventSystem::IsPointerOverUI(*tw, {540, 960}));
  Tap({540, 960}, {540, 960});
  EXPECT_EQ(p.restarts, 1);
  menu.SetActive(true);
  tw.Step();
  Tap({540, 960}, {540, 960});
  EXPECT_EQ(p.restarts, 2);

  // Covered by a raycast target drawn above it, it gets no click.
  SceneObject& cover = tw->CreateObject("Cover", &root->transform());
  // The cover is added to the root after Menu, so it is drawn over the button. It has no button of
  // its own: an image that takes hits is enough to block the click.
  cover.AddComponent<UIRect>()->SetSizeDelta({1080, 1920});
  cover.AddComponent<Image>();
  tw.Step();
  Tap({540, 960}, {540, 960});
  EXPECT_EQ(p.restarts, 2);
  ASSERT_FALSE(EventSystem::RaycastAll(*tw, {540, 960}).empty());
  EXPECT_EQ(EventSystem::RaycastAll(*tw, {540, 960}).front().gameObject, &cover);
}

TEST_F(UiButtonTest, ABadBindingIsALoadErrorNamingIt) {
  struct Case {
    std::string action;
    std::vector<std::string> words;
  };
  // "Restrat" and "Controler" are misspelt on purpose. A whole number is refused for a bool,
  // though a float method accepts one. The words listed are looked up separately, so their order
  // in the message is free.
  const Case cases[] = {
      {R"({"target": "Controller", "method": "Restrat", "argument": true})",
       {"ui/Menu.json", "UI/Menu/Next", "Button.onClick", "\"Restrat\"", "TestMenuProbe"}},
      {R"({"target": "Controller", "method": "Restart", "argument": 3})",
       {"ui/Menu.json", "UI/Menu/Next", "Button.onClick", "\"Restart\"", "takes a bool", "gives an int"}},
      {R"({"target": "Controller", "method": "Restart"})", {"Button.onClick", "\"Restart\"", "gives no argument"}},
      {R"({"target": "Controller", "method": "Quit", "argument": "now"})", {"\"Quit\"", "takes no argument"}},
      {R"({"target": "Controler", "method": "Quit"})", {"UI/Menu/Next", "Button.onClick", "\"Controler\""}},
      {R"({"target": "Controller"})", {"Button.onClick: [0]: method: missing"}},
      {R"({"target": "Controller", "method": "Quit", "args": 1})", {"Button.onClick: [0]: args: unknown member"}},
      {R"({"target": "Controller", "method": "Pick", "argument": [1]})",
       {"Button.onClick: [0]: argument: expected a bool, a number or a string, found a list of 1"}},
  };
  for (const Case& c : cases) {
    std::string error;
    // A binding that fails must leave no objects behind, so the world's object count is compared
    // before and after.
    size_t before = tw->AllObjects().size();
    EXPECT_EQ(Build(c.action, error), nullptr) << c.action;
    for (const auto& w : c.words) EXPECT_NE(error.find(w), std::string::npos) << error << "\nlacks " << w;
    EXPECT_EQ(tw->AllObjects().size(), before) << "half-built: " << c.action;
  }
}

TEST(UiTextTest, MeasuresWithTheRealFont) {
  TestWorld tw;
  // Asserted first, since the sizes below mean nothing without the font file; a missing font
  // measures zero.
  ASSERT_TRUE(Font::Default(&tw->log)) << "the UI font is missing at " << Font::DefaultPath();
  SceneObject& o = tw->CreateObject("Label");
  auto* t = o.AddComponent<Text>();
  t->fontSize = 40;
  t->text = "";
  EXPECT_EQ(t->preferredSize().x, 0);
  float previous = 0;
  // Each string extends the one before it, so the width must grow every time, while a single
  // line's height stays between 30 and 60 for a font size of 40.
  for (const char* s : {"L", "Le", "Level", "Level 1", "Level 12"}) {
    t->text = s;
    Vec2 size = t->preferredSize();
    EXPECT_GT(size.x, previous) << s;
    EXPECT_GT(size.y, 30) << s;
    EXPECT_LT(size.y, 60) << s;
    previous = size.x;
  }
  // Twice the size, twice the width; two lines, twice the height.
  t->fontSize = 80;
  // The loop left the width of "Level 12" at size 40 in previous; half a pixel is allowed for
  // rounding.
  EXPECT_NEAR(t->preferredSize().x, previous * 2, 0.5f);
  Vec2 one = t->preferredSize();
  t->text = "Level 12\nLevel 12";
  // The width of a text is that of its widest line, so a repeated line adds height and no width.
  EXPECT_NEAR(t->preferredSize().y, one.y * 2, 0.01f);
  EXPECT_NEAR(t->preferredSize().x, one.x, 0.01f);
}

TEST(UiTextTest, GlyphsLieInsideTheRectAsAligned) {
  TestWorld tw;
  tw->screen = {1080, 1920};
  SceneObject& root = tw->CreateObject("Canvas");
  root.AddComponent<Canvas>();
  SceneObject& o = tw->CreateObject("Label", &root.transform());
  o.AddComponent<UIRect>()->SetSizeDelta({600, 100});
  auto* t = o.AddComponent<Text>();
  t->text = "x2 +10";
  t->fontSize = 48;
  // The 600 x 100 label centred on a 1080 x 1920 screen: 540 - 300 = 240 and 960 - 50 = 910.
  const Rect r{240, 910, 600, 100};
  for (TextAnchor a : {TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight}) {
    t->alignment = a;
    UiDrawList list;
    root.GetComponent<Canvas>()->BuildDrawList(list, nullptr);
    ASSERT_EQ(list.batches.size(), 1u);
    ASSERT_TRUE(list.batches[0].texture);
    // The text has six characters, but the space draws nothing: five quads of two triangles make
    // 30 indices.
    EXPECT_EQ(list.indices.size(), 5u * 6u) << "one quad per visible glyph";
    // The extremes start far outside the screen, so the first vertex replaces them. The margins
    // below allow for the blank space that fonts leave round their glyphs.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f;
    for (const auto& v : list.vertices) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x), y0 = std::min(y0, v.position.y);
      EXPECT_TRUE(v.position.x >= r.x - 1 && v.position.x <= r.xMax() + 1) << v.position.x;
      EXPECT_TRUE(v.position.y >= r.y - 1 && v.position.y <= r.yMax() + 1) << v.position.y;
    }
    if (a == TextAnchor::MiddleLeft) {
      EXPECT_LT(x0 - r.x, 10);
    }
    if (a == TextAnchor::MiddleCenter) {
      EXPECT_NEAR((x0 + x1) / 2, r.center().x, 6);
    }
    if (a == TextAnchor::LowerRight) {
      EXPECT_LT(r.xMax() - x1, 10);
      EXPECT_LT(y0 - r.y, 20);
    }
  }
  // The atlas holds coverage where the glyphs are.
  UiDrawList list;
  root.GetComponent<Canvas>()->BuildDrawList(list, nullptr);
  const RenderTexture& atlas = *list.batches[0].texture;
  // Vertices 0 and 2 are opposite corners of the first quad, so their coordinates times the atlas
  // size bound the texels of "x". Vertex 0 must hold the smaller values on both axes, or the loops
  // run zero times and the count stays at 0.
  Vec2 uv0 = list.vertices[0].uv, uv1 = list.vertices[2].uv;
  int opaque = 0;
  for (int y = static_cast<int>(uv0.y * atlas.height()); y < static_cast<int>(uv1.y * atlas.height()); ++y)
    for (int x = static_cast<int>(uv0.x * atlas.width()); x < static_cast<int>(uv1.x * atlas.width()); ++x)
      if (atlas.GetPixel(x, y).a > 0.5f) ++opaque;
  EXPECT_GT(opaque, 20);
}

TEST(UiTextTest, AMissingFontMeasuresEmptyAndIsLoggedOnce) {
  TestWorld tw;
  // The default path outlives this test, so it is put back further down. The checks in between
  // don't return early when they fail, so the restoring line is reached.
  const std::string saved = Font::DefaultPath();
  Font::SetDefaultPath("/nonexistent/fonts/UiTestMissing.ttf");
  SceneObject& o = tw->CreateObject("Label");
  auto* t = o.AddComponent<Text>();
  t->text = "Level 3";
  EXPECT_EQ(t->preferredSize().x, 0);
  EXPECT_EQ(t->preferredSize().y, 0);
  UiDrawList list;
  // Filled directly with a rect and a scale of 1, so no canvas is needed. With the two
  // measurements above this is the third use of the missing font, and the log must still name it
  // once.
  t->Populate(list, {0, 0, 100, 100}, 1);
  EXPECT_TRUE(list.vertices.empty());
  Font::SetDefaultPath(saved);
  int mentions = 0;
  for (const auto& line : tw->log.lines)
    if (line.text.find("UiTestMissing.ttf") != std::string::npos) ++mentions;
  EXPECT_EQ(mentions, 1);
}

// Titles and numbers in the display face, with an outline stamped round the letters
// under them; a display face that can't be read leaves the UI font in its place.
TEST(UiTextTest, DisplayTextAndItsOutline) {
  TestWorld tw;
  SceneObject& o = tw->CreateObject("Label");
  auto* t = o.AddComponent<Text>();
  t->text = "Level 3";
  t->fontSize = 40;
  const Vec2 plain = t->preferredSize();
  t->display = true;
  ASSERT_TRUE(Font::Get(Font::DisplayPath(), &tw->log)) << "the display face is missing at " << Font::DisplayPath();
  // Both fonts are looked up again here, so the text must have switched faces on the flag alone.
  EXPECT_NE(t->font(), Font::Default(&tw->log));
  EXPECT_NE(t->preferredSize().x, plain.x) << "another face, other widths";

  UiDrawList bare;
  t->Populate(bare, {0, 0, 300, 100}, 1);
  t->outlineColor = {0, 0, 0, 1};
  t->outlineWidth = 2;
  UiDrawList outlined;
  t->Populate(outlined, {0, 0, 300, 100}, 1);
  // The letters are drawn nine times: eight shifted copies in the outline colour, then the letters
  // themselves. The order matters, as later triangles cover earlier ones.
  ASSERT_EQ(outlined.vertices.size(), bare.vertices.size() * 9) << "eight stamps round the letters";
  EXPECT_EQ(outlined.vertices.front().color.r, 0) << "the outline first";
  EXPECT_EQ(outlined.vertices.back().color.r, 1) << "the letters on top";

  const std::string saved = Font::DisplayPath();
  Font::SetDisplayPath("/nonexistent/fonts/UiTestMissingDisplay.otf");
  // The text has already used the display face, yet it must notice the new path at once, so the
  // font is looked up per call and not kept.
  EXPECT_EQ(t->font(), Font::Default(&tw->log));
  // The outline is still 2 wide at this point, while plain was measured without one: an outline
  // does not widen the measured text.
  EXPECT_NEAR(t->preferredSize().x, plain.x, 1e-3f);
  Font::SetDisplayPath(saved);
  int mentions = 0;
  for (const auto& line : tw->log.lines)
    if (line.text.find("UiTestMissingDisplay.otf") != std::string::npos) ++mentions;
  EXPECT_EQ(mentions, 1);
}

TEST_F(UiTest, AWorldSpaceBarFacesTheCamera) {
  Canvas& bars = MakeCanvas(540, 960);
  bars.renderMode = CanvasRenderMode::WorldSpace;
  // At a scale of 0.01 the 100 x 20 units become a bar 1 unit wide and 0.2 high in the world.
  bars.gameObject().AddComponent<UIRect>()->SetSizeDelta({100, 20});
  bars.transform().SetPosition({0, 2, 5});
  bars.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  Image& bar = AddImage(bars.transform(), "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  bar.fillMethod = FillMethod::Horizontal;
  bar.fillAmount = 0.5f;
  SceneObject& cam = tw->CreateObject("Camera");
  cam.tag = "MainCamera";
  auto* camera = cam.AddComponent<Camera>();
  // Seen from the side, the bar still spans the camera's right axis.
  cam.transform().SetPosition({-10, 2, 5});
  // Turned 90 degrees about y, the camera looks along +x and its right axis lies along z. The
  // canvas itself is not rotated, so the turn towards the camera has to come from BuildDrawList.
  cam.transform().SetRotation(Quat::Euler({0, 90, 0}));
  UiDrawList list;
  bars.BuildDrawList(list, camera);
  ASSERT_FALSE(list.vertices.empty());
  float minZ = 1e9f, maxZ = -1e9f;
  for (const auto& v : list.vertices) {
    // Facing the camera means that every vertex stays in the plane x = 0; unturned, the bar would
    // spread along x and have no extent along z.
    EXPECT_NEAR(v.position.x, 0, 1e-4f);
    minZ = std::min(minZ, v.position.z), maxZ = std::max(maxZ, v.position.z);
  }
  EXPECT_NEAR(maxZ - minZ, 0.5f, 1e-4f);  // half of the bar's 1 unit width
  // The fill's pivot reads back as a world point.
  Vec3 p = bar.gameObject().GetComponent<UIRect>()->position();
  EXPECT_NEAR(p.y, 2, 1e-4f);
  EXPECT_NEAR(p.z, 5, 1e-4f);
}

}  // namespace
}  // namespace hue

namespace hue {
namespace {

TEST(UiImagePicture, ABrokenPictureIsSaidOnceAndDrawsItsColourAlone) {
  test::TestWorld tw;
  const std::string broken = R"({"shapes": [{"shape": "disc", "radius": "big"}]})";
  // The table points into the string's bytes without copying them, so broken has to outlive the
  // library. The entry of nulls ends the table.
  EmbeddedFile table[] = {
      {"pictures/Broken.json", reinterpret_cast<const unsigned char*>(broken.data()), broken.size()},
      {nullptr, nullptr, 0}};
  AssetLibrary lib(AssetSource::Embedded(table));
  InstallAssetLoaders(lib);
  tw->assets = &lib;
  Image& image = *tw->CreateObject("Icon").AddComponent<Image>();
  // One picture that exists but has a word where a number belongs, and one that is not in the
  // table. Each is asked for three times, so six lookups must leave just two log lines.
  for (const char* sprite : {"Broken", "Missing"}) {
    image.sprite = sprite;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(image.texture(), nullptr);
  }
  ASSERT_EQ(tw->log.lines.size(), 2u);
  // The message leads from the picture's name to its file, the place inside the JSON and the
  // reason, so someone editing the file can find the value. For the missing picture only the
  // opening words are checked.
  EXPECT_EQ(tw->log.lines[0].text,
            "the picture \"Broken\" cannot be shown: pictures/Broken.json: shapes[0]: radius: expected a number, found "
            "a string");
  EXPECT_NE(tw->log.lines[1].text.find("the picture \"Missing\" cannot be shown"), std::string::npos);
}

}  // namespace
}  // namespace hue
