/*
 * Converts between an element's stored layout values and the place where it appears, with the
 * canvas computing the frames. position and screenRect read the element's frame; SetPosition goes
 * the other way and, for an element below a canvas, changes only anchoredPosition. The setters and
 * enabling or disabling mark the canvas layout dirty.
 */
#include "platform/ui/UIRect.h"

#include "platform/ui/Canvas.h"

namespace hue {

Canvas* UIRect::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

Vec3 UIRect::position() const {
  Canvas* c = canvas();
  if (!c) return transform().position();
  if (&c->gameObject() == &gameObject()) {
    if (c->worldSpace()) return transform().position();
    Vec2 m = c->rootRect().center();
    return {m.x, m.y, 0};
  }
  Canvas::Frame f = c->FrameOf(transform());
  Vec2 at = f.Map({f.rect.x + f.rect.width * pivot.x, f.rect.y + f.rect.height * pivot.y});
  if (c->worldSpace()) return c->PlaneToWorld(at, nullptr);
  return {at.x, at.y, 0};
}

void UIRect::SetPosition(Vec3 p) {
  Canvas* c = canvas();
  if (!c) {
    transform().SetPosition(p);
    return;
  }
  if (&c->gameObject() == &gameObject()) {
    // The object of a screen-space canvas itself ignores the assignment.
    if (c->worldSpace()) transform().SetPosition(p);
    return;
  }
  Vec2 target = c->worldSpace() ? c->WorldToPlane(p, nullptr) : Vec2{p.x, p.y};
  Canvas::Frame parent = c->FrameOf(*transform().parent());
  Canvas::Frame self = c->ChildFrame(parent, this, transform().localScale());
  Vec2 now{self.rect.x + self.rect.width * pivot.x, self.rect.y + self.rect.height * pivot.y};
  // The shift is measured in the parent's frame and divided by the scale factor to get canvas
  // units: 30 at a factor of 2 adds 15. A factor of 0 leaves the position alone.
  Vec2 delta = parent.Unmap(target) - now;
  float k = c->scaleFactor();
  if (k > 0) anchoredPosition += delta / k;
  Changed();
}

Rect UIRect::screenRect() const {
  Canvas* c = canvas();
  if (!c) return {};
  return c->FrameOf(transform()).MappedRect();
}

void UIRect::SetAnchoredPosition(Vec2 p) {
  anchoredPosition = p;
  Changed();
}
void UIRect::SetSizeDelta(Vec2 s) {
  sizeDelta = s;
  Changed();
}
void UIRect::SetAnchors(Vec2 min, Vec2 max) {
  anchorMin = min;
  anchorMax = max;
  Changed();
}
void UIRect::SetPivot(Vec2 p) {
  pivot = p;
  Changed();
}

void UIRect::OnEnable() { Changed(); }
void UIRect::OnDisable() { Changed(); }

void UIRect::Changed() {
  if (Canvas* c = canvas()) c->SetLayoutDirty();
}

}  // namespace hue
