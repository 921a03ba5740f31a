#include "platform/ui/Image.h"

#include <cmath>

#include "platform/base/Hasher.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/UiDrawList.h"

namespace hue {

std::shared_ptr<RenderTexture> Image::texture() const {
  if (sprite.empty() || !world().assets) return nullptr;
  if (auto known = world().assets->Find<RenderTexture>(sprite)) return known;
  // A picture file is read on first use; a name that has no file is not tried again.
  if (sprite == missingSprite_) return nullptr;
  Result<std::shared_ptr<RenderTexture>> loaded = world().assets->Load<RenderTexture>(sprite);
  if (loaded) return *loaded;
  missingSprite_ = sprite;
  return nullptr;
}

namespace {

// A fan from the centre of the unit square over the part of its edge swept by
// `turns` (0..1) of a full turn starting in direction `start`.
void RadialFan(UiDrawList& out, const Rect& r, Color c, Vec2 start, float turns, bool clockwise) {
  auto at = [&](Vec2 uv) { return out.AddVertex({r.x + uv.x * r.width, r.y + uv.y * r.height}, uv, c); };
  auto edge = [&](float angle) {
    // The start direction turned by `angle`; clockwise turns are negative with y up.
    float a = clockwise ? -angle : angle;
    float cs = std::cos(a), sn = std::sin(a);
    Vec2 d{start.x * cs - start.y * sn, start.x * sn + start.y * cs};
    float m = std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2{0.5f + d.x * 0.5f / m, 0.5f + d.y * 0.5f / m};
  };
  const float total = turns * 2 * kPi;
  uint32_t centre = at({0.5f, 0.5f});
  uint32_t prev = at(edge(0));
  // The start is the middle of an edge, so the corners lie 45, 135, 225 and 315 degrees on.
  for (int k = 0; k < 4; ++k) {
    float corner = (45.0f + 90.0f * static_cast<float>(k)) * kDeg2Rad;
    if (corner >= total) break;
    uint32_t v = at(edge(corner));
    out.AddTriangle(centre, prev, v);
    prev = v;
  }
  out.AddTriangle(centre, prev, at(edge(total)));
}

}  // namespace

void Image::Populate(UiDrawList& out, const Rect& r, float /*unitScale*/) const {
  if (r.width <= 0 || r.height <= 0) return;
  out.SetTexture(texture());
  const float f = Clamp01(fillAmount);
  switch (fillMethod) {
    case FillMethod::None:
      out.AddQuad(r, {0, 0, 1, 1}, color);
      break;
    case FillMethod::Horizontal: {
      if (f <= 0) return;
      float u0 = fillOrigin == 1 ? 1 - f : 0;
      out.AddQuad({r.x + u0 * r.width, r.y, f * r.width, r.height}, {u0, 0, f, 1}, color);
      break;
    }
    case FillMethod::Vertical: {
      if (f <= 0) return;
      float v0 = fillOrigin == 1 ? 1 - f : 0;
      out.AddQuad({r.x, r.y + v0 * r.height, r.width, f * r.height}, {0, v0, 1, f}, color);
      break;
    }
    case FillMethod::Radial360: {
      if (f <= 0) return;
      static constexpr Vec2 kStarts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
      Vec2 start = kStarts[((fillOrigin % 4) + 4) % 4];
      RadialFan(out, r, color, start, f, fillClockwise);
      break;
    }
  }
}

void Image::HashState(Hasher& h) const {
  h.Add(fillAmount);
  h.Add(sprite);
  h.Add(color);
}

}  // namespace hue
