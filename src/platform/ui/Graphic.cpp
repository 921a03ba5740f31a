/*
 * Finds an element's rectangle and nearest canvas, and marks that canvas's layout dirty when the
 * element is enabled or disabled.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

namespace hue {

UIRect* Graphic::rectTransform() const { return gameObject().GetComponent<UIRect>(); }

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void Graphic::OnEnable() { LayoutChanged(); }
void Graphic::OnDisable() { LayoutChanged(); }

void Graphic::LayoutChanged() const {
  if (Canvas* c = canvas()) c->SetLayoutDirty();
}

}  // namespace hue
