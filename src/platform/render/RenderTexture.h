#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace hue {

enum class FilterMode : uint8_t { Point, Bilinear };

// A rectangle of texels; empty when width or height is 0.
struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const RectInt&) const = default;
};

// An RGBA8 texture kept in memory, so painting runs the same headless and windowed.
// Rows run bottom-up: texel (0, 0) is the bottom-left one, at UV (0, 0), and texel
// (x, y) has its centre at UV ((x + 0.5) / width, (y + 0.5) / height), as a GL upload
// expects. A new texture holds zeros in every channel.
class RenderTexture {
 public:
  static constexpr const char* kAssetKind = "picture";
  // Sizes are clamped to 1..kMaxSize.
  static constexpr int kMaxSize = 8192;
  RenderTexture(int width, int height);

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;

  int width() const { return width_; }
  int height() const { return height_; }

  // Frees the texels. Reads of a released texture give clear texels; the paint device
  // refuses to draw into one until Create is called.
  void Release();
  // Allocates zeroed texels again after a Release; no-op while created.
  void Create();
  bool IsCreated() const { return !pixels_.empty(); }
  // Bumped by every Create after a Release, so a GPU mirror knows to allocate anew.
  uint64_t generation() const { return generation_; }

  // Texel access; coordinates outside the texture clamp to its edge.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Filtered read at a UV coordinate (clamped to the edge), by filterMode.
  Color Sample(Vec2 uv) const;
  // Sets every texel and marks the whole texture changed.
  void Fill(Color c);

  // Raw texels, 4 bytes per texel (r, g, b, a), bottom row first; null once released.
  uint8_t* data() { return pixels_.empty() ? nullptr : pixels_.data(); }
  const uint8_t* data() const { return pixels_.empty() ? nullptr : pixels_.data(); }
  uint8_t* Texel(int x, int y) { return pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }
  const uint8_t* Texel(int x, int y) const { return pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }

  // The regions changed since the last take: a new texture is wholly changed. Writers
  // through data()/Texel() report what they touched with MarkDirty. The list stays
  // short (at most kMaxDirtyRects): a region that overlaps or nearly touches another
  // joins it, and past the limit the two whose union wastes least are joined, so paint
  // on two far parts of the UV layout goes up as two small regions, not one spanning both.
  static constexpr size_t kMaxDirtyRects = 8;
  void MarkDirty(RectInt r);
  const std::vector<RectInt>& dirtyRects() const { return dirty_; }
  // The bounding box of the changed regions.
  RectInt dirtyRect() const;
  RectInt TakeDirtyRect();
  // Moves the changed regions into `out` (replacing its contents) and clears them.
  void TakeDirtyRects(std::vector<RectInt>& out);

  static uint8_t ToByte(float v) {
    // NaN and out-of-range values clamp; the comparison form sends NaN to 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
  }
  static float FromByte(uint8_t b) { return static_cast<float>(b) * (1.0f / 255.0f); }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  std::vector<RectInt> dirty_;
  uint64_t generation_ = 1;
};

}  // namespace hue
