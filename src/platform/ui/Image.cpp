#include "platform/ui/Image.h"

#include <algorithm>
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
  // Said once: a broken picture shows as its colour alone, and someone should know why.
  missingSprite_ = sprite;
  world().log.Error("the picture \"" + sprite + "\" cannot be shown: " + loaded.error().message);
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

// A rectangle with corners rounded by `radius` (kept to half its shorter side): a fan
// from its centre over the corner arcs; uv maps `uvRect` over `r`.
void RoundedRect(UiDrawList& out, const Rect& r, const Rect& uvRect, float radius, Color c) {
  if (r.width <= 0 || r.height <= 0) return;
  radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
  if (!(radius > 0.5f)) {
    out.AddQuad(r, uvRect, c);
    return;
  }
  auto at = [&](Vec2 p) {
    Vec2 uv{uvRect.x + (p.x - r.x) / r.width * uvRect.width, uvRect.y + (p.y - r.y) / r.height * uvRect.height};
    return out.AddVertex(p, uv, c);
  };
  constexpr int kSteps = 6;  // per quarter turn
  const Vec2 centres[4] = {{r.xMax() - radius, r.yMax() - radius},
                           {r.x + radius, r.yMax() - radius},
                           {r.x + radius, r.y + radius},
                           {r.xMax() - radius, r.y + radius}};
  const uint32_t centre = at(r.center());
  uint32_t first = 0, prev = 0;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i <= kSteps; ++i) {
      const float a = (static_cast<float>(k) + static_cast<float>(i) / kSteps) * 0.5f * kPi;
      const uint32_t v = at({centres[k].x + std::cos(a) * radius, centres[k].y + std::sin(a) * radius});
      if (k == 0 && i == 0)
        first = v;
      else
        out.AddTriangle(centre, prev, v);
      prev = v;
    }
  out.AddTriangle(centre, prev, first);
}

}  // namespace

void Image::Populate(UiDrawList& out, const Rect& r, float unitScale) const {
  if (r.width <= 0 || r.height <= 0) return;
  const float f = Clamp01(fillAmount);
  const bool shaped = fillMethod == FillMethod::None || fillMethod == FillMethod::Horizontal;
  if (shaped && (cornerRadius > 0 || outlineColor.a > 0 || shadowColor.a > 0)) {
    // Shadow and rim are plain colour, drawn under the picture.
    const float radius = std::max(0.0f, cornerRadius) * unitScale;
    const float rim = outlineColor.a > 0 ? std::max(0.0f, outlineWidth) * unitScale : 0;
    Rect shape = r;
    if (fillMethod == FillMethod::Horizontal) {
      if (f <= 0) return;
      shape = {r.x + (fillOrigin == 1 ? (1 - f) * r.width : 0), r.y, f * r.width, r.height};
    }
    out.SetTexture(nullptr);
    const Rect outer{shape.x - rim, shape.y - rim, shape.width + 2 * rim, shape.height + 2 * rim};
    if (shadowColor.a > 0)
      RoundedRect(
          out, {outer.x + shadowOffset.x * unitScale, outer.y + shadowOffset.y * unitScale, outer.width, outer.height},
          {0, 0, 1, 1}, radius + rim, shadowColor);
    if (rim > 0) RoundedRect(out, outer, {0, 0, 1, 1}, radius + rim, outlineColor);
    out.SetTexture(texture());
    const float u0 = (shape.x - r.x) / r.width;
    RoundedRect(out, shape, {u0, 0, shape.width / r.width, 1}, radius, color);
    return;
  }
  out.SetTexture(texture());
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
