#pragma once
// A UI label: a string in the UI font at a size in canvas units, coloured and aligned
// in its rectangle. Lines break at '\n' only; a text wider than its rectangle runs over.
#include <array>
#include <string>

#include "platform/ui/Graphic.h"

namespace hue {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::array<const char*, 9> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                    "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                    "LowerLeft",  "LowerCenter",  "LowerRight"};
};

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 32;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;

  // The size the text takes in canvas units; (0, 0) when it is empty or the font is missing.
  Vec2 preferredSize() const;

  void Populate(UiDrawList& out, const Rect& rect, float unitScale) const override;
  // What the label says, and in which colour.
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Text>& t) {
    ReflectGraphic(t);
    t.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("alignment", &Text::alignment);
  }
};

}  // namespace hue
