#pragma once
// The rectangle of a UI element, laid out inside its parent's rectangle. Anchors are
// fractions of the parent's rectangle (min and max corners), the pivot a fraction of
// this rectangle; size (sizeDelta) and anchored position are in canvas units, which a
// screen-space canvas scales to pixels. The object's local scale scales the element
// (and its children) about its pivot; its local position and rotation play no part.
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class Canvas;

// An axis-aligned rectangle; x and y are its lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Lower and left edges inside, upper and right outside, so tiled rects never share a point.
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool Overlaps(const Rect& o) const { return x < o.xMax() && o.x < xMax() && y < o.yMax() && o.y < yMax(); }
};

class UIRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition;

  // The canvas this element is laid out on (the nearest one above it, or on its own
  // object); null when there is none.
  Canvas* canvas() const;

  // The pivot point: screen pixels (origin bottom left) on a screen-space canvas,
  // a world point on a world-space one. Assigning moves the anchored position so the
  // pivot lands there; z is ignored on a screen-space canvas.
  Vec3 position() const;
  void SetPosition(Vec3 p);
  // The element's rectangle in screen pixels (scales applied), on a screen-space
  // canvas; on a world-space one, in the canvas plane's units. Empty without a canvas.
  Rect screenRect() const;

  void SetAnchoredPosition(Vec2 p);
  void SetSizeDelta(Vec2 s);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 p);

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<UIRect>& t) {
    t.Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("sizeDelta", &UIRect::sizeDelta)
        .Field("anchoredPosition", &UIRect::anchoredPosition);
  }

 private:
  void Changed();
};

}  // namespace hue
