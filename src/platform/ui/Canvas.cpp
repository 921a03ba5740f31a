/*
 * Turns the tree of scene objects under a canvas into a flat list of rectangles in drawing order,
 * then answers pointer hits and draw requests from that list. Refresh walks down from the root
 * rectangle, deriving each child's frame from its parent's, and on a screen-space canvas indexes
 * the result in a grid. Raycast and elements() rebuild only when Stale() says so, whereas
 * BuildDrawList rebuilds on each call. FrameOf works out the frame of a single object by climbing
 * its parents, without touching the cached list.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasRegistry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiDrawList.h"

namespace hue {

Canvas::Canvas() = default;

Canvas::~Canvas() { Unregister(); }

// Clearing registry_ makes a repeated call do nothing, as when the destructor runs after
// OnDisable.
void Canvas::Unregister() {
  if (registry_) registry_->Remove(*this);
  registry_ = nullptr;
}

void Canvas::OnEnable() {
  registry_ = &world().System<CanvasRegistry>();
  registry_->Add(*this);
  // The tree may have changed while the canvas was disabled, so the old layout is not reused.
  dirty_ = true;
}

void Canvas::OnDisable() { Unregister(); }

std::vector<Canvas*> Canvas::ActiveCanvases(const World& world) {
  std::vector<Canvas*> out;
  const CanvasRegistry* registry = world.FindSystem<CanvasRegistry>();
  if (!registry) return out;
  for (Canvas* c : registry->canvases())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // sortOrder counts only between two screen-space canvases: a world-space one with order 9 still
  // comes before screen-space ones with orders 0 and 5. The serial breaks ties, because std::sort
  // does not keep equal items in their earlier order.
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->worldSpace() != b->worldSpace()) return a->worldSpace();
    if (!a->worldSpace() && a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->serial() < b->serial();
  });
  return out;
}

// Works on base-2 logarithms of the two ratios. With a 1080x1920 reference on a 2160x1920 screen,
// logW is 1 and logH is 0: Expand gives 1, Shrink gives 2, and a half-way match gives 2^0.5, about
// 1.41.
float Canvas::scaleFactor() const {
  if (worldSpace()) return 1;
  const Screen& s = world().screen;
  // Reference sizes of zero or less count as 1, and the screen as at least one pixel, so both
  // ratios are positive and have a logarithm.
  float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
  float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
  float w = static_cast<float>(std::max(1, s.width));
  float h = static_cast<float>(std::max(1, s.height));
  float logW = portable::Log2(w / rw);
  float logH = portable::Log2(h / rh);
  if (screenMatchMode == ScreenMatchMode::Expand) return portable::Exp2(std::min(logW, logH));
  if (screenMatchMode == ScreenMatchMode::Shrink) return portable::Exp2(std::max(logW, logH));
  return portable::Exp2(LerpUnclamped(logW, logH, Clamp01(matchWidthOrHeight)));
}

Rect Canvas::rootRect() const {
  if (worldSpace()) {
    const UIRect* own = gameObject().GetComponent<UIRect>();
    Vec2 size = own ? own->sizeDelta : Vec2{100, 100};
    Vec2 pivot = own ? own->pivot : Vec2{0.5f, 0.5f};
    // Puts the pivot at the origin of the plane: the default 100x100 with a centred pivot gives
    // {-50, -50, 100, 100}.
    return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
  }
  const Screen& s = world().screen;
  float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  if (!useSafeArea) return {0, 0, w, h};
  // Negative insets count as none, and insets larger than the screen leave a size of zero, not a
  // negative one. On 1080x1920 with 100 at the top and 50 at the bottom the result is {0, 50,
  // 1080, 1770}.
  float left = std::max(0.0f, s.safeLeft), right = std::max(0.0f, s.safeRight);
  float top = std::max(0.0f, s.safeTop), bottom = std::max(0.0f, s.safeBottom);
  return {left, bottom, std::max(0.0f, w - left - right), std::max(0.0f, h - top - bottom)};
}

// Inverse of Map. An axis scaled to zero has no inverse and gives 0.
Vec2 Canvas::Frame::Unmap(Vec2 p) const {
  return {scale.x != 0 ? (p.x - offset.x) / scale.x : 0, scale.y != 0 ? (p.y - offset.y) / scale.y : 0};
}

// A negative scale swaps the mapped corners, so the smaller coordinate and the absolute difference
// are taken to keep the size from going negative.
Rect Canvas::Frame::MappedRect() const {
  Vec2 a = Map(rect.min()), b = Map(rect.max());
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Anchors pick a span of the parent's rectangle, to which sizeDelta and anchoredPosition add
// canvas units turned into pixels by k. For a parent 1000 wide, anchors 0 to 1, sizeDelta.x of
// -100, a centred pivot and k = 1, the width is 900, the pivot lies at 500 and the left edge at
// 50. The rectangle stays unscaled; local scale goes only into the map. Without a UIRect the
// object's local scale is left out as well.
Canvas::Frame Canvas::ChildFrame(const Frame& parent, const UIRect* r, Vec3 localScale) const {
  if (!r) return parent;
  const float k = scaleFactor();
  const Rect& p = parent.rect;
  Vec2 amin{p.x + r->anchorMin.x * p.width, p.y + r->anchorMin.y * p.height};
  Vec2 amax{p.x + r->anchorMax.x * p.width, p.y + r->anchorMax.y * p.height};
  Vec2 span = amax - amin;
  Vec2 size{span.x + r->sizeDelta.x * k, span.y + r->sizeDelta.y * k};
  Vec2 pivotAt{amin.x + span.x * r->pivot.x + r->anchoredPosition.x * k,
               amin.y + span.y * r->pivot.y + r->anchoredPosition.y * k};
  Frame f;
  f.rect = {pivotAt.x - size.x * r->pivot.x, pivotAt.y - size.y * r->pivot.y, size.x, size.y};
  // The object's own scale works about its pivot, and on everything below it.
  f.scale = {parent.scale.x * localScale.x, parent.scale.y * localScale.y};
  // The offset is chosen so that the new map sends the pivot where the parent's map does. Under an
  // unscaled parent, a pivot at 100 with scale 2 gives offset -100, so 100 stays at 100 and 110
  // moves to 120.
  Vec2 mappedPivot = parent.Map(pivotAt);
  f.offset = {mappedPivot.x - f.scale.x * pivotAt.x, mappedPivot.y - f.scale.y * pivotAt.y};
  return f;
}

// Climbs to the canvas' own object, or to an object without a parent, and applies ChildFrame on
// the way back down. The canvas' own local scale takes no part, as in Refresh.
Canvas::Frame Canvas::FrameOf(const Transform& t) const {
  if (&t == &transform() || !t.parent()) {
    Frame root;
    root.rect = rootRect();
    return root;
  }
  Frame parent = FrameOf(*t.parent());
  return ChildFrame(parent, t.gameObject().GetComponent<UIRect>(), t.localScale());
}

// When facing the camera, the plane is spanned by the camera's right and up axes through the
// object's position, so the object's own rotation is ignored while its world scale still applies.
// With no camera to be found, the plain transform is used.
Vec3 Canvas::PlaneToWorld(Vec2 p, const Camera* camera) const {
  const Transform& t = transform();
  if (faceCamera) {
    if (!camera) camera = Camera::main(world());
    if (camera) {
      Vec3 s = t.lossyScale();
      const Transform& ct = camera->transform();
      return t.position() + ct.right() * (p.x * s.x) + ct.up() * (p.y * s.y);
    }
  }
  return t.TransformPoint({p.x, p.y, 0});
}

// Must mirror PlaneToWorld branch by branch. The distance from the plane is dropped, and an axis
// with zero scale gives 0.
Vec2 Canvas::WorldToPlane(Vec3 w, const Camera* camera) const {
  const Transform& t = transform();
  if (faceCamera) {
    if (!camera) camera = Camera::main(world());
    if (camera) {
      Vec3 s = t.lossyScale();
      Vec3 d = w - t.position();
      const Transform& ct = camera->transform();
      return {s.x != 0 ? Dot(d, ct.right()) / s.x : 0, s.y != 0 ? Dot(d, ct.up()) / s.y : 0};
    }
  }
  Vec3 l = t.InverseTransformPoint(w);
  return {l.x, l.y};
}

// Writing a public field such as referenceResolution sets no flag, so queries see it only after
// the next refresh, at the latest in the next frame.
bool Canvas::Stale() const {
  if (dirty_ || builtFrame_ != world().time.frameCount) return true;
  const Screen& s = world().screen;
  std::array<float, 6> now{
      static_cast<float>(s.width), static_cast<float>(s.height), s.safeLeft, s.safeRight, s.safeTop, s.safeBottom};
  return now != builtScreen_;
}

const std::vector<Canvas::Element>& Canvas::elements() {
  if (Stale()) Refresh();
  return elements_;
}

// Adds an object's graphics before those of its children, and this order is the drawing order. An
// inactive canvas ends up with an empty list. BuildGrid has to come after the collecting, as it
// stores indices into elements_.
void Canvas::Refresh() {
  elements_.clear();
  Frame root;
  root.rect = rootRect();
  if (gameObject().activeInHierarchy()) {
    AddGraphics(gameObject(), root);
    Collect(transform(), root);
  }
  BuildGrid();
  dirty_ = false;
  builtFrame_ = world().time.frameCount;
  const Screen& s = world().screen;
  // Keep these values and their order the same as in Stale(); a mismatch would make queries
  // rebuild the layout over and over.
  builtScreen_ = {
      static_cast<float>(s.width), static_cast<float>(s.height), s.safeLeft, s.safeRight, s.safeTop, s.safeBottom};
}

void Canvas::AddGraphics(SceneObject& o, const Frame& frame) {
  Rect r = frame.MappedRect();
  // One unit size serves both axes and follows the vertical scale; the absolute value keeps it
  // from turning negative on a flipped element.
  float unit = scaleFactor() * std::fabs(frame.scale.y);
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) elements_.push_back({g, r, unit});
}

void Canvas::Collect(Transform& t, const Frame& frame) {
  for (Transform* child : t.children()) {
    SceneObject& o = child->gameObject();
    // Skips the whole subtree, not just this object.
    if (!o.activeInHierarchy()) continue;
    if (o.GetComponent<Canvas>()) continue;  // a nested canvas lays itself out
    Frame f = ChildFrame(frame, o.GetComponent<UIRect>(), child->localScale());
    AddGraphics(o, f);
    Collect(*child, f);
  }
}

// Builds the cell lists in two passes: the first counts the entries of each cell, the second
// writes them into one shared array. An element is entered in every cell its rectangle touches.
void Canvas::BuildGrid() {
  cellStart_.clear();
  cellItems_.clear();
  gridSize_ = 0;
  // A grid size of 0 tells Raycast that there is nothing to hit.
  if (worldSpace() || elements_.empty()) return;
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const Element& e : elements_) {
    // The counting and filling loops below must skip the same rectangles, or the counts would not
    // match the entries written.
    if (e.rect.width <= 0 || e.rect.height <= 0) continue;
    if (!any) {
      x0 = e.rect.x, y0 = e.rect.y, x1 = e.rect.xMax(), y1 = e.rect.yMax();
      any = true;
    } else {
      x0 = std::min(x0, e.rect.x), y0 = std::min(y0, e.rect.y);
      x1 = std::max(x1, e.rect.xMax()), y1 = std::max(y1, e.rect.yMax());
    }
  }
  if (!any) return;
  gridBounds_ = {x0, y0, x1 - x0, y1 - y0};
  // About one element per cell when they are spread out; big panels span many cells.
  int g = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(elements_.size()))));
  // Ten elements give a 4x4 grid; from 962 elements on it stays at 32x32.
  gridSize_ = std::clamp(g, 1, 32);
  const size_t cells = static_cast<size_t>(gridSize_) * static_cast<size_t>(gridSize_);
  auto span = [&](const Rect& r, int& cx0, int& cy0, int& cx1, int& cy1) {
    float cw = gridBounds_.width / static_cast<float>(gridSize_);
    float ch = gridBounds_.height / static_cast<float>(gridSize_);
    auto cell = [&](float v, float origin, float size) {
      int c = size > 0 ? static_cast<int>(std::floor((v - origin) / size)) : 0;
      // A right or top edge on the bounds falls one past the last cell: with bounds 100 wide and 4
      // cells, 100 gives 4 and is brought back to 3.
      return std::clamp(c, 0, gridSize_ - 1);
    };
    cx0 = cell(r.x, gridBounds_.x, cw), cx1 = cell(r.xMax(), gridBounds_.x, cw);
    cy0 = cell(r.y, gridBounds_.y, ch), cy1 = cell(r.yMax(), gridBounds_.y, ch);
  };
  std::vector<uint32_t> counts(cells + 1, 0);
  for (const Element& e : elements_) {
    if (e.rect.width <= 0 || e.rect.height <= 0) continue;
    int cx0, cy0, cx1, cy1;
    span(e.rect, cx0, cy0, cx1, cy1);
    for (int y = cy0; y <= cy1; ++y)
      for (int x = cx0; x <= cx1; ++x) ++counts[static_cast<size_t>(y * gridSize_ + x)];
  }
  cellStart_.assign(cells + 1, 0);
  // Running sums turn counts into start positions: counts 2, 0, 3 give starts 0, 2, 2, 5.
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] = cellStart_[c] + counts[c];
  cellItems_.resize(cellStart_[cells]);
  // The next free position of each cell. Elements are entered by rising index, so each cell's list
  // keeps the drawing order Raycast relies on.
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t i = 0; i < elements_.size(); ++i) {
    const Rect& r = elements_[i].rect;
    if (r.width <= 0 || r.height <= 0) continue;
    int cx0, cy0, cx1, cy1;
    span(r, cx0, cy0, cx1, cy1);
    for (int y = cy0; y <= cy1; ++y)
      for (int x = cx0; x <= cx1; ++x)
        cellItems_[fill[static_cast<size_t>(y * gridSize_ + x)]++] = static_cast<uint32_t>(i);
  }
}

void Canvas::Raycast(Vec2 p, std::vector<Graphic*>& out) {
  if (worldSpace()) return;
  if (Stale()) Refresh();
  if (gridSize_ == 0) return;
  // Without this test the clamping below would put an outside point into an edge cell.
  if (p.x < gridBounds_.x || p.y < gridBounds_.y || p.x > gridBounds_.xMax() || p.y > gridBounds_.yMax()) return;
  int cx = std::clamp(static_cast<int>(std::floor((p.x - gridBounds_.x) / (gridBounds_.width / gridSize_))), 0,
                      gridSize_ - 1);
  int cy = std::clamp(static_cast<int>(std::floor((p.y - gridBounds_.y) / (gridBounds_.height / gridSize_))), 0,
                      gridSize_ - 1);
  size_t c = static_cast<size_t>(cy * gridSize_ + cx);
  // Runs backwards to give the topmost first. The unsigned k stays one above the index read, so it
  // can stop at 0 without wrapping.
  for (uint32_t k = cellStart_[c + 1]; k > cellStart_[c]; --k) {
    const Element& e = elements_[cellItems_[k - 1]];
    if (!e.rect.Contains(p)) continue;
    Graphic* g = e.graphic.get();
    // Checked again because a graphic can be switched off after the list was built.
    if (g && g->raycastTarget && g->isActiveAndEnabled()) out.push_back(g);
  }
}

void Canvas::BuildDrawList(UiDrawList& out, const Camera* camera) {
  // Drawing follows every change of the frame, also those made to fields directly.
  Refresh();
  if (worldSpace() && !camera) camera = Camera::main(world());
  for (const Element& e : elements_) {
    Graphic* g = e.graphic.get();
    if (!g || !g->isActiveAndEnabled()) continue;
    // Populate writes plane coordinates, so only the vertices from here on are moved into the
    // world; earlier ones belong to other elements.
    size_t first = out.vertices.size();
    g->Populate(out, e.rect, e.unitScale);
    if (worldSpace())
      for (size_t i = first; i < out.vertices.size(); ++i) {
        Vec3& v = out.vertices[i].position;
        v = PlaneToWorld({v.x, v.y}, camera);
      }
  }
}

}  // namespace hue
