/*
 * Finds the rect and canvas of a UI graphic by component lookup on each call, and marks the canvas
 * layout dirty when the graphic is enabled or disabled.
 */
#include "platform/Graphic.h"

#include "platform/Canvas.h"
#include "platform/UIRect.h"

namespace hue {

UIRect* Graphic::rectTransform() const { return gameObject().GetComponent<UIRect>(); }

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void Graphic::OnEnable() { LayoutChanged(); }
void Graphic::OnDisable() { LayoutChanged(); }

void Graphic::LayoutChanged() const {
  if (Canvas* c = canvas()) c->SetLayoutDirty();
}

}  // namespace hue
