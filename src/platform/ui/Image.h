#pragma once
// A UI picture: a texture asset by name (none: a plain rectangle), tinted by its
// colour, optionally filled to a fraction: horizontally, vertically or radially
// (a sweep round the centre starting at fillOrigin). A plain or horizontally filled one
// may round its corners and stand on a drop shadow inside an outline: the chunky panels
// and buttons of the game's menus.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/Graphic.h"

namespace hue {

class RenderTexture;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<FillMethod> {
  static constexpr std::array<const char*, 4> names{"None", "Horizontal", "Vertical", "Radial360"};
};

class Image : public Graphic {
 public:
  std::string sprite;  // picture: a texture asset name; empty draws the colour alone
  FillMethod fillMethod = FillMethod::None;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: where the sweep starts: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1;  // 0..1
  bool fillClockwise = true;
  float cornerRadius = 0;          // canvas units; 0: square corners
  Color outlineColor{0, 0, 0, 0};  // a rim round the shape, when visible
  float outlineWidth = 0;          // canvas units
  Color shadowColor{0, 0, 0, 0};   // a copy under the shape, when visible
  Vec2 shadowOffset{0, -6};        // canvas units

  // The picture's texture; null when none is named or the name is unknown.
  std::shared_ptr<RenderTexture> texture() const;

  void Populate(UiDrawList& out, const Rect& rect, float unitScale) const override;
  // How full the bar is, its picture and its colour.
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Image>& t) {
    ReflectGraphic(t);
    t.Field("sprite", &Image::sprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("outlineColor", &Image::outlineColor)
        .Field("outlineWidth", &Image::outlineWidth)
        .Field("shadowColor", &Image::shadowColor)
        .Field("shadowOffset", &Image::shadowOffset);
  }

 private:
  mutable std::string missingSprite_;
};

}  // namespace hue
