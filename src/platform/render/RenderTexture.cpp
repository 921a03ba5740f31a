#include "platform/render/RenderTexture.h"

#include <cassert>

namespace hue {

namespace {
int ClampSize(int s) {
  assert(s >= 1 && s <= RenderTexture::kMaxSize && "render texture size out of range");
  return s < 1 ? 1 : (s > RenderTexture::kMaxSize ? RenderTexture::kMaxSize : s);
}
}  // namespace

RenderTexture::RenderTexture(int width, int height) : width_(ClampSize(width)), height_(ClampSize(height)) {
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  dirty_ = {0, 0, width_, height_};
}

void RenderTexture::Release() {
  std::vector<uint8_t>().swap(pixels_);
  dirty_ = {};
}

void RenderTexture::Create() {
  if (IsCreated()) return;
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  dirty_ = {0, 0, width_, height_};
  ++generation_;
}

Color RenderTexture::GetPixel(int x, int y) const {
  if (pixels_.empty()) return Color::Clear();
  x = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
  y = y < 0 ? 0 : (y >= height_ ? height_ - 1 : y);
  const uint8_t* t = Texel(x, y);
  return {FromByte(t[0]), FromByte(t[1]), FromByte(t[2]), FromByte(t[3])};
}

void RenderTexture::SetPixel(int x, int y, Color c) {
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* t = Texel(x, y);
  t[0] = ToByte(c.r);
  t[1] = ToByte(c.g);
  t[2] = ToByte(c.b);
  t[3] = ToByte(c.a);
  MarkDirty({x, y, 1, 1});
}

Color RenderTexture::Sample(Vec2 uv) const {
  if (pixels_.empty()) return Color::Clear();
  const float fx = uv.x * static_cast<float>(width_) - 0.5f;
  const float fy = uv.y * static_cast<float>(height_) - 0.5f;
  if (filterMode == FilterMode::Point) {
    return GetPixel(static_cast<int>(std::floor(fx + 0.5f)), static_cast<int>(std::floor(fy + 0.5f)));
  }
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  Color a = GetPixel(x0, y0), b = GetPixel(x0 + 1, y0), c = GetPixel(x0, y0 + 1), d = GetPixel(x0 + 1, y0 + 1);
  auto mix = [&](float p, float q, float r, float s) {
    const float lo = p + (q - p) * tx, hi = r + (s - r) * tx;
    return lo + (hi - lo) * ty;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

void RenderTexture::Fill(Color c) {
  if (pixels_.empty()) return;
  const uint8_t v[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = v[0];
    pixels_[i + 1] = v[1];
    pixels_[i + 2] = v[2];
    pixels_[i + 3] = v[3];
  }
  MarkDirty({0, 0, width_, height_});
}

void RenderTexture::MarkDirty(RectInt r) {
  // Clip to the texture, then grow the union.
  int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
  if (x1 <= x0 || y1 <= y0 || pixels_.empty()) return;
  if (!dirty_.empty()) {
    x0 = std::min(x0, dirty_.x);
    y0 = std::min(y0, dirty_.y);
    x1 = std::max(x1, dirty_.x + dirty_.width);
    y1 = std::max(y1, dirty_.y + dirty_.height);
  }
  dirty_ = {x0, y0, x1 - x0, y1 - y0};
}

RectInt RenderTexture::TakeDirtyRect() {
  RectInt r = dirty_;
  dirty_ = {};
  return r;
}

}  // namespace hue
