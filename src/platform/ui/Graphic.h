#pragma once
// Base of the UI elements that draw and take pointer hits (Image, Text). An element is
// laid out by the UIRect on its object; without one it fills its parent's rectangle.
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class Canvas;
class UIRect;
struct Rect;
struct UiDrawList;

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Takes pointer hits (the event system lists it, and it blocks presses to the scene).
  bool raycastTarget = true;

  UIRect* rectTransform() const;
  Canvas* canvas() const;

  // Appends this element's shapes for `rect` (pixels on a screen-space canvas, canvas
  // units on a world-space one); `unitScale` is the size of one canvas unit of this
  // element in those units (canvas scale times the element's scales).
  virtual void Populate(UiDrawList& out, const Rect& rect, float unitScale) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  template <class T>
  static void ReflectGraphic(TypeBuilder<T>& t) {
    t.Field("color", static_cast<Color T::*>(&Graphic::color))
        .Field("raycastTarget", static_cast<bool T::*>(&Graphic::raycastTarget));
  }
  void LayoutChanged() const;
};

}  // namespace hue
