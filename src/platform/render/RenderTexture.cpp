/*
 * Holds a texture's RGBA bytes in memory and records which regions changed, so an uploader can
 * send those alone. SetPixel and Fill finish in MarkDirty, which clips and merges regions, and the
 * Take calls hand the regions over and empty the list. Release leaves the texel buffer empty:
 * reads then give clear, while writes and MarkDirty do nothing until Create brings back zeros and
 * marks the whole texture changed.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <cassert>

namespace hue {

namespace {
// The assert stops debug builds; where asserts are compiled out, the size is clamped, so 0 becomes
// 1 and 9000 becomes 8192.
int ClampSize(int s) {
  assert(s >= 1 && s <= RenderTexture::kMaxSize && "render texture size out of range");
  return s < 1 ? 1 : (s > RenderTexture::kMaxSize ? RenderTexture::kMaxSize : s);
}
}  // namespace

RenderTexture::RenderTexture(int width, int height) : width_(ClampSize(width)), height_(ClampSize(height)) {
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  dirty_.assign(1, RectInt{0, 0, width_, height_});
}

void RenderTexture::Release() {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(pixels_);
  dirty_.clear();
}

void RenderTexture::Create() {
  if (IsCreated()) return;
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  dirty_.assign(1, RectInt{0, 0, width_, height_});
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
  // A write outside is dropped, where GetPixel would clamp, so shapes running over the border
  // don't smear onto the edge texels.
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
  // The half-texel shift puts whole numbers on texel centres: at width 4, u = 0.375 gives fx = 1,
  // exactly texel 1 with no blending.
  const float fx = uv.x * static_cast<float>(width_) - 0.5f;
  const float fy = uv.y * static_cast<float>(height_) - 0.5f;
  if (filterMode == FilterMode::Point) {
    return GetPixel(static_cast<int>(std::floor(fx + 0.5f)), static_cast<int>(std::floor(fy + 0.5f)));
  }
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  // Neighbours past the border rely on GetPixel's clamping: u = 0 gives x0 = -1 and tx = 0.5, and
  // both columns read texel 0, so the edge colour carries on.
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

namespace {

RectInt Union(const RectInt& a, const RectInt& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
int64_t Area(const RectInt& r) { return static_cast<int64_t>(r.width) * r.height; }
// Texels an upload of the union sends beyond those of the two regions.
int64_t Waste(const RectInt& a, const RectInt& b) { return Area(Union(a, b)) - Area(a) - Area(b); }
// An upload has a fixed cost too: regions that lose little by joining are joined.
constexpr int64_t kJoinSlack = 256;

}  // namespace

void RenderTexture::MarkDirty(RectInt r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
  if (x1 <= x0 || y1 <= y0 || pixels_.empty()) return;
  RectInt add{x0, y0, x1 - x0, y1 - y0};
  // Join what the new region overlaps or nearly meets, again while the grown one does.
  for (size_t i = 0; i < dirty_.size();) {
    // Overlap can make the waste negative, which also joins. Two 10 x 10 regions at x = 0 and x =
    // 12 have a 22 x 10 union that wastes 20 texels, so they join; with the second at x = 100 the
    // waste is 900 and they stay apart.
    if (Waste(dirty_[i], add) <= kJoinSlack) {
      add = Union(dirty_[i], add);
      dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(i));
      // The grown region may now reach entries that were already passed over, so the scan starts
      // again.
      i = 0;
    } else {
      ++i;
    }
  }
  dirty_.push_back(add);
  // The list held at most kMaxDirtyRects before the push, so one merge is enough. The merged
  // region isn't compared with the others, so regions in the list may overlap.
  while (dirty_.size() > kMaxDirtyRects) {
    size_t bi = 0, bj = 1;
    int64_t best = Waste(dirty_[0], dirty_[1]);
    for (size_t i = 0; i < dirty_.size(); ++i)
      for (size_t j = i + 1; j < dirty_.size(); ++j)
        if (int64_t w = Waste(dirty_[i], dirty_[j]); w < best) {
          best = w;
          bi = i;
          bj = j;
        }
    dirty_[bi] = Union(dirty_[bi], dirty_[bj]);
    // bj is greater than bi, so erasing it doesn't shift the merged entry.
    dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

RectInt RenderTexture::dirtyRect() const {
  if (dirty_.empty()) return {};
  RectInt all = dirty_[0];
  for (const RectInt& r : dirty_) all = Union(all, r);
  return all;
}

RectInt RenderTexture::TakeDirtyRect() {
  RectInt r = dirtyRect();
  dirty_.clear();
  return r;
}

// Copying instead of swapping lets both vectors keep their storage from one take to the next.
void RenderTexture::TakeDirtyRects(std::vector<RectInt>& out) {
  out.assign(dirty_.begin(), dirty_.end());
  dirty_.clear();
}

}  // namespace hue
