#pragma once
// A UI label: a string in the UI font (or the bold display face) at a size in canvas
// units, coloured and aligned in its rectangle, with an optional outline that keeps it
// readable over the moving world. Lines break at '\n' only; a text wider than its
// rectangle runs over.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/Graphic.h"

namespace hue {

class Font;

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
  bool display = false;            // the bold display face of numbers and titles
  Color outlineColor{0, 0, 0, 0};  // drawn round the letters when visible
  float outlineWidth = 0;          // canvas units

  // The size the text takes in canvas units; (0, 0) when it is empty or the font is missing.
  Vec2 preferredSize() const;
  // The face it is drawn in; null when neither font can be read.
  std::shared_ptr<Font> font() const;

  void Populate(UiDrawList& out, const Rect& rect, float unitScale) const override;
  // What the label says, and in which colour.
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Text>& t) {
    ReflectGraphic(t);
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("display", &Text::display)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth);
  }
};

}  // namespace hue
