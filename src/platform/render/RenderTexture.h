#pragma once
#include <cstddef>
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
//
// Texels live in square tiles of kTile x kTile, each held only once something writes
// into it: a road's paint textures cover a megatexel each, and most of a road is never
// painted. A tile not held reads as one value, its own (a fill, or what Compact found). Tiles come from a shared
// pool and go back to it on Release, Fill or destruction, so a level build reuses the
// last level's memory instead of faulting in fresh pages.
class RenderTexture {
 public:
  static constexpr const char* kAssetKind = "picture";
  // Sizes are clamped to 1..kMaxSize.
  static constexpr int kMaxSize = 8192;
  static constexpr int kTileShift = 5;
  static constexpr int kTile = 1 << kTileShift;
  static constexpr size_t kTileBytes = size_t{kTile} * kTile * 4;

  RenderTexture(int width, int height);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;

  int width() const { return width_; }
  int height() const { return height_; }

  // Frees the texels. Reads of a released texture give clear texels; the paint device
  // refuses to draw into one until Create is called.
  void Release();
  // Makes the texture hold zeros again after a Release; no-op while created.
  void Create();
  bool IsCreated() const { return created_; }
  // Bumped by every Create after a Release, so a GPU mirror knows to allocate anew.
  uint64_t generation() const { return generation_; }

  // Texel access; coordinates outside the texture clamp to its edge.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Filtered read at a UV coordinate (clamped to the edge), by filterMode.
  Color Sample(Vec2 uv) const;
  // Sets every texel and marks the whole texture changed.
  void Fill(Color c);
  // Makes this texture's texels those of `src` (same size), marking all changed.
  // Returns false, changing nothing, when the sizes differ or either is released.
  bool CopyFrom(const RenderTexture& src);
  // The same for the tiles that region `r` overlaps only (whole tiles, so texels beside
  // `r` in them are copied too), marking `r` changed: a copy of what a scissored draw
  // could have touched costs that region, not the whole held texture.
  bool CopyFrom(const RenderTexture& src, RectInt r);

  // The 4 bytes (r, g, b, a) of one texel; (x, y) must lie inside a created texture.
  // The read form points at nothing past that texel; the write form holds the tile.
  // Writers report what they touched with MarkDirty.
  uint8_t* Texel(int x, int y) {
    const size_t i = TileIndex(x, y);
    if (!tiles_[i]) tiles_[i] = HoldTile(i);
    return tiles_[i] + InTile(x, y);
  }
  const uint8_t* Texel(int x, int y) const {
    const size_t i = TileIndex(x, y);
    return tiles_[i] ? tiles_[i] + InTile(x, y) : fills_[i].v;
  }
  // Copies a region's texels into `out`, rows bottom-up, width * 4 bytes a row.
  void ReadPixels(RectInt r, uint8_t* out) const;
  // The whole texture as one block; empty once released.
  std::vector<uint8_t> Pixels() const;

  // The regions changed since the last take: a new texture is wholly changed. The list
  // stays short (at most kMaxDirtyRects): a region that overlaps or nearly touches
  // another joins it, and past the limit the two whose union wastes least are joined,
  // so paint on two far parts of the UV layout goes up as two small regions, not one
  // spanning both.
  static constexpr size_t kMaxDirtyRects = 8;
  void MarkDirty(RectInt r);
  const std::vector<RectInt>& dirtyRects() const { return dirty_; }
  // The bounding box of the changed regions.
  RectInt dirtyRect() const;
  RectInt TakeDirtyRect();
  // Moves the changed regions into `out` (replacing its contents) and clears them.
  void TakeDirtyRects(std::vector<RectInt>& out);

  // A hash of every texel's value, the same however the tiles are held. Each tile's part
  // is kept until a write marks the tile changed (MarkDirty, Fill, CopyFrom, Release), so
  // a big texture that changes a little hashes in a few tiles' time.
  uint64_t ContentHash() const;

  // Lets go of every tile whose texels are all alike, keeping its one value: for a
  // texture written once and then only read, such as a mesh's island map.
  void Compact();

  // Bytes of texel storage this texture holds.
  size_t heldBytes() const { return heldTiles_ * kTileBytes; }
  // The texture store's own count: bytes of tiles held by all textures, and bytes kept
  // in the pool for reuse.
  static size_t TotalHeldBytes();
  static size_t PooledBytes();
  // Puts tiles in the pool ahead of need, so the first strokes of a run allocate nothing.
  static void ReservePool(size_t bytes);

  static uint8_t ToByte(float v) {
    // NaN and out-of-range values clamp; the comparison form sends NaN to 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
  }
  static float FromByte(uint8_t b) { return static_cast<float>(b) * (1.0f / 255.0f); }

 private:
  size_t TileIndex(int x, int y) const {
    return static_cast<size_t>(y >> kTileShift) * static_cast<size_t>(tilesX_) + static_cast<size_t>(x >> kTileShift);
  }
  static size_t InTile(int x, int y) {
    return (static_cast<size_t>(y & (kTile - 1)) * kTile + static_cast<size_t>(x & (kTile - 1))) * 4;
  }
  uint8_t* HoldTile(size_t i);
  // Tile i as src holds it: its texels, or none where src holds none.
  void CopyTile(const RenderTexture& src, size_t i);
  void DropTiles();
  uint64_t TileHash(size_t i) const;
  void ForgetTileHashes(RectInt r);

  int width_;
  int height_;
  int tilesX_, tilesY_;
  bool created_ = true;
  size_t heldTiles_ = 0;
  struct Fill4 {
    uint8_t v[4] = {0, 0, 0, 0};
  };
  void SetAllFills(const uint8_t v[4]);
  std::vector<uint8_t*> tiles_;
  std::vector<Fill4> fills_;  // what each tile not held reads as
  std::vector<RectInt> dirty_;
  uint64_t generation_ = 1;
  mutable std::vector<uint64_t> tileHashes_;
  mutable std::vector<uint8_t> tileHashKnown_;
  mutable uint64_t contentHash_ = 0;
  mutable bool contentHashKnown_ = false;
};

}  // namespace hue
