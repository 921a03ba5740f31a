/*
 * Turns a label's string into textured quads for the canvas draw list. Populate lays the text out
 * in the chosen face at its scaled size, aligns the block in the rectangle, then emits outline
 * copies followed by the letters. Measuring uses the same face but unscaled canvas units.
 */
#include "platform/ui/Text.h"

#include <cmath>
#include <vector>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiDrawList.h"

namespace hue {

std::shared_ptr<Font> Text::font() const { return display ? Font::Display(&world().log) : Font::Default(&world().log); }

Vec2 Text::preferredSize() const {
  auto face = font();
  if (!face) return {};
  return face->Measure(text, fontSize);
}

void Text::Populate(UiDrawList& out, const Rect& r, float unitScale) const {
  // The negated comparisons also turn away NaN sizes.
  if (text.empty() || !(fontSize > 0) || !(unitScale > 0)) return;
  auto face = font();
  if (!face) return;
  const float size = fontSize * unitScale;
  const int a = static_cast<int>(alignment);
  // The enum runs row by row, three to a row: LowerRight is 8, so alignX is 1 and alignY is 0.
  const float alignX = static_cast<float>(a % 3) * 0.5f;
  const float alignY = 1.0f - static_cast<float>(a / 3) * 0.5f;  // from the bottom
  std::vector<Font::GlyphQuad> quads;
  Vec2 block = face->Layout(text, size, alignX, quads);
  if (quads.empty()) return;
  // A block wider than the rectangle gives a negative offset: 140 in 100, centred, starts 20 to
  // the left.
  float ox = r.x + (r.width - block.x) * alignX;
  float oy = r.y + (r.height - block.y) * alignY;
  // On the screen, whole pixels keep the glyphs as sharp as the atlas made them.
  if (const Canvas* c = canvas(); c && !c->worldSpace()) {
    // Rounding the shared origin, not each glyph, leaves the spacing between letters unchanged.
    ox = std::round(ox);
    oy = std::round(oy);
  }
  out.SetTexture(face->AtlasFor(size));
  const float edge = outlineWidth * unitScale;
  if (outlineColor.a > 0 && edge > 0) {
    // The letters stamped round a ring under themselves make the outline.
    static constexpr Vec2 kRing[8] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                      {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
    for (Vec2 d : kRing)
      for (const auto& q : quads)
        out.AddQuad({ox + q.rect.x + d.x * edge, oy + q.rect.y + d.y * edge, q.rect.width, q.rect.height}, q.uv,
                    outlineColor);
  }
  // Drawn last, so the letters cover the outline's inner part.
  for (const auto& q : quads) out.AddQuad({ox + q.rect.x, oy + q.rect.y, q.rect.width, q.rect.height}, q.uv, color);
}

void Text::HashState(Hasher& h) const {
  h.Add(text);
  h.Add(color);
}

}  // namespace hue
