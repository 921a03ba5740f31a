/*
 * Draws a picture from its JSON description by measuring the signed distance from a texel's centre
 * to a shape's outline and turning it into coverage. PictureFromJson first reads the list into
 * plain Shape values, and an error there ends the work before a texture is made. It then walks the
 * texels and blends the shapes in list order, so a later shape covers an earlier one. Distance
 * works in picture units, where the side is 1, and the painter rescales its result to texels.
 */
#include "platform/render/Picture.h"

#include <algorithm>
#include <cmath>

#include "platform/content/ContentReader.h"
#include "platform/render/RenderTexture.h"

namespace hue {

namespace {

enum class ShapeKind { Disc, Ring, Arc, Capsule, Box };

struct Shape {
  ShapeKind kind = ShapeKind::Disc;
  Vec2 center{0.5f, 0.5f};
  float radius = 0.5f;
  float width = 0.05f;
  float from = 0, to = 360;                   // degrees
  Vec2 start{0.5f, 0.25f}, end{0.5f, 0.75f};  // a capsule's stroke
  Vec2 size{0.5f, 0.5f};                      // a box's sides
  Color color = Color::White();
};

// Signed distance in picture units from p to the shape's outline (negative inside).
float Distance(const Shape& s, Vec2 p) {
  if (s.kind == ShapeKind::Capsule) {
    const float ax = s.end.x - s.start.x, ay = s.end.y - s.start.y;
    const float px = p.x - s.start.x, py = p.y - s.start.y;
    const float len2 = ax * ax + ay * ay;
    // Held to 0..1, t picks the nearest point of the stroke, which makes the ends round. When
    // start equals end there is no length to divide by, and t = 0 gives a dot of diameter width.
    const float t = len2 > 0 ? Clamp01((px * ax + py * ay) / len2) : 0.0f;
    const float qx = px - ax * t, qy = py - ay * t;
    return std::sqrt(qx * qx + qy * qy) - s.width * 0.5f;
  }
  if (s.kind == ShapeKind::Box) {
    // The corner stops at half the shorter side, or the inner half-sides below would go negative.
    // A 0.4 by 0.3 box with radius 0.5 gets 0.15.
    const float corner = std::min({s.radius, s.size.x * 0.5f, s.size.y * 0.5f});
    const float qx = std::fabs(p.x - s.center.x) - (s.size.x * 0.5f - corner);
    const float qy = std::fabs(p.y - s.center.y) - (s.size.y * 0.5f - corner);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - corner;
  }
  const float dx = p.x - s.center.x, dy = p.y - s.center.y;
  const float r = std::sqrt(dx * dx + dy * dy);
  if (s.kind == ShapeKind::Disc) return r - s.radius;
  const float band = std::fabs(r - s.radius) - s.width * 0.5f;
  if (s.kind == ShapeKind::Ring) return band;
  float a = std::atan2(dy, dx) * kRad2Deg;
  float span = s.to - s.from;
  // Measures the angle onwards from `from`, in 0..360. For an arc from 200 to 340, a point
  // straight below the centre has a = -90, so 430 wraps to 70, within the span of 140; one
  // straight above gives 250 and falls to the end caps.
  float rel = std::fmod(a - s.from + 720.0f, 360.0f);
  if (rel <= span) return band;
  // Outside the sweep: the distance to the nearer round end cap.
  auto cap = [&](float deg) {
    const float t = deg * kDeg2Rad;
    const float cx = s.center.x + std::cos(t) * s.radius, cy = s.center.y + std::sin(t) * s.radius;
    return std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) - s.width * 0.5f;
  };
  return std::min(cap(s.from), cap(s.to));
}

}  // namespace

using Range = ContentReader::Range;
using Need = ContentReader::Need;

Result<std::shared_ptr<RenderTexture>> PictureFromJson(const Json& j, const std::string& file) {
  ContentReader reader(file);
  ContentReader::Object root = reader.Root(j);
  root.Members({"size", "shapes"});
  int size = 64;
  root.Integer("size", size, 4, 1024);
  std::vector<Shape> shapes;
  const Json* list = root.List("shapes", Need::Required);
  // Every shape is weighed at every texel of the picture, on the frame that first shows it:
  // the larger the picture, the fewer shapes it may hold.
  const size_t texels = static_cast<size_t>(size) * static_cast<size_t>(size);
  const size_t most = std::max<size_t>(1, std::min(kMaxPictureShapes, kMaxPictureWork / texels));
  if (list && list->size() > most)
    root.Fail("shapes", "has " + std::to_string(list->size()) + " shapes; a picture of " + std::to_string(size) +
                            " texels a side holds at most " + std::to_string(most));
  if (list && reader.ok()) {
    for (size_t i = 0; i < list->size() && reader.ok(); ++i) {
      ContentReader::Object o = root.Item("shapes", *list, i);
      o.Members({"shape", "center", "radius", "width", "from", "to", "start", "end", "size", "color"});
      Shape s;
      o.Choice("shape", s.kind, {"disc", "ring", "arc", "capsule", "box"}, Need::Required);
      float c[2] = {0.5f, 0.5f};
      if (o.Floats("center", c, 2)) s.center = {c[0], c[1]};
      if (o.Floats("start", c, 2)) s.start = {c[0], c[1]};
      if (o.Floats("end", c, 2)) s.end = {c[0], c[1]};
      if (o.Floats("size", c, 2, Range::From(0))) s.size = {c[0], c[1]};
      // Must come after the kind is read and before the radius is, so that a radius in the data
      // still wins.
      if (s.kind == ShapeKind::Box) s.radius = 0;  // square corners unless asked
      o.Number("radius", s.radius, Range::From(0));
      o.Number("width", s.width, Range::From(0));
      o.Number("from", s.from);
      o.Number("to", s.to);
      // A sweep across the +x axis is written with `to` past 360, such as 300 to 420, which keeps
      // the span positive.
      if (s.to < s.from) o.Fail("to", "must not be below \"from\"");
      o.ColorValue("color", s.color);
      shapes.push_back(s);
    }
  }
  if (Status st = reader.status(); !st) return st.error();

  auto tex = std::make_shared<RenderTexture>(size, size);
  tex->Fill({0, 0, 0, 0});
  const float texel = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Vec2 p{(static_cast<float>(x) + 0.5f) * texel, (static_cast<float>(y) + 0.5f) * texel};
      Color out = tex->GetPixel(x, y);
      for (const Shape& s : shapes) {
        // A one-texel soft edge keeps the outlines smooth at phone size.
        const float cover = Clamp01(0.5f - Distance(s, p) / texel);
        // Coverage runs from 1 half a texel inside the outline, through 0.5 on it, to 0 half a
        // texel outside.
        if (cover <= 0) continue;
        const float a = s.color.a * cover;
        // Blends over colours that are not premultiplied, hence the division by outA below. Red at
        // a = 0.5 over a clear texel stays full red with alpha 0.5 instead of darkening.
        const float outA = a + out.a * (1 - a);
        if (outA <= 0) continue;
        out = {(s.color.r * a + out.r * out.a * (1 - a)) / outA, (s.color.g * a + out.g * out.a * (1 - a)) / outA,
               (s.color.b * a + out.b * out.a * (1 - a)) / outA, outA};
      }
      tex->SetPixel(x, y, out);
    }
  return tex;
}

}  // namespace hue
