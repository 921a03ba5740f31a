/*
 * Stores texels in tiles that are either held as memory from a shared pool or stand for one fill
 * value. A write through the non-const Texel turns a fill into a held tile, while Fill, Release
 * and Compact hand tiles back. Changes are reported to MarkDirty, which forgets the cached hashes
 * of the tiles touched and keeps a short list of regions for upload. Code that writes through a
 * Texel pointer must call MarkDirty itself, or ContentHash and the upload list miss the change.
 * The pool has a lock; a texture's own state has none.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>

namespace hue {

namespace {
// Debug builds stop on a bad size; with asserts compiled out it is clamped instead.
int ClampSize(int s) {
  assert(s >= 1 && s <= RenderTexture::kMaxSize && "render texture size out of range");
  return s < 1 ? 1 : (s > RenderTexture::kMaxSize ? RenderTexture::kMaxSize : s);
}

// Tiles free for reuse. Kept up to a bound, so a level's worth of paint is recycled by
// the next level while memory stays flat over a long session.
struct TilePool {
  static constexpr size_t kMaxPooled = size_t{96} << 20;
  std::mutex mutex;
  std::vector<uint8_t*> free;
  size_t held = 0;  // bytes of tiles held by textures

  // The tile's bytes are left over or uninitialized, so the caller must overwrite all of them.
  uint8_t* Take() {
    std::lock_guard<std::mutex> lock(mutex);
    held += RenderTexture::kTileBytes;
    if (!free.empty()) {
      uint8_t* t = free.back();
      free.pop_back();
      return t;
    }
    return new uint8_t[RenderTexture::kTileBytes];
  }
  // The caller must not touch the tile afterwards: it may be handed out again or deleted. The free
  // list stops growing at 24576 tiles of 4096 bytes.
  void Give(uint8_t* t) {
    std::lock_guard<std::mutex> lock(mutex);
    held -= RenderTexture::kTileBytes;
    if (free.size() * RenderTexture::kTileBytes < kMaxPooled) {
      free.push_back(t);
    } else {
      delete[] t;
    }
  }
  // Rounds down to whole tiles (10000 bytes give 2) and never shrinks the pool. The list gets its
  // full capacity here, so a later Give does not reallocate it while holding the lock.
  void Reserve(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    const size_t want = std::min(bytes, kMaxPooled) / RenderTexture::kTileBytes;
    free.reserve(kMaxPooled / RenderTexture::kTileBytes + 1);
    while (free.size() < want) free.push_back(new uint8_t[RenderTexture::kTileBytes]);
  }
};

TilePool& Pool() {
  static TilePool* pool = new TilePool;  // outlives every texture, static ones included
  return *pool;
}

}  // namespace

// Tile counts round up: a width of 100 needs 4 tiles across, the last using only 4 of its columns.
// The other per-tile arrays take their length from tiles_, so it must stay declared before them in
// the class.
RenderTexture::RenderTexture(int width, int height)
    : width_(ClampSize(width)),
      height_(ClampSize(height)),
      tilesX_((width_ + kTile - 1) >> kTileShift),
      tilesY_((height_ + kTile - 1) >> kTileShift),
      tiles_(static_cast<size_t>(tilesX_) * static_cast<size_t>(tilesY_), nullptr),
      fills_(tiles_.size()),
      tileHashes_(tiles_.size(), 0),
      tileHashKnown_(tiles_.size(), 0) {
  // One slot more than the limit, because MarkDirty appends first and trims afterwards.
  dirty_.reserve(kMaxDirtyRects + 1);
  dirty_.assign(1, RectInt{0, 0, width_, height_});
}

RenderTexture::~RenderTexture() { DropTiles(); }

size_t RenderTexture::TotalHeldBytes() {
  std::lock_guard<std::mutex> lock(Pool().mutex);
  return Pool().held;
}

size_t RenderTexture::PooledBytes() {
  std::lock_guard<std::mutex> lock(Pool().mutex);
  return Pool().free.size() * kTileBytes;
}

void RenderTexture::ReservePool(size_t bytes) { Pool().Reserve(bytes); }

// Returns a tile already filled with the value it stood for, so the texels beside the one being
// written keep their look. Storing the pointer in tiles_ is left to the caller.
uint8_t* RenderTexture::HoldTile(size_t i) {
  uint8_t* t = Pool().Take();
  ++heldTiles_;
  const uint8_t* v = fills_[i].v;
  if (v[0] == v[1] && v[1] == v[2] && v[2] == v[3]) {
    std::memset(t, v[0], kTileBytes);
  } else {
    for (size_t k = 0; k < kTileBytes; k += 4) std::memcpy(t + k, v, 4);
  }
  return t;
}

// Has no visible effect on a tile that is held, which is why Fill and Release drop the tiles
// first.
void RenderTexture::SetAllFills(const uint8_t v[4]) {
  for (Fill4& f : fills_) std::memcpy(f.v, v, 4);
}

// Texel values do not change here, so nothing is marked dirty, and cached hashes stay right
// because TileHash treats a uniform tile the same held or not. Pointers got earlier from Texel may
// dangle afterwards.
void RenderTexture::Compact() {
  for (size_t i = 0; i < tiles_.size(); ++i) {
    uint8_t* t = tiles_[i];
    if (!t) continue;
    // Texels past the texture's edge are never written: they read as the tile's value.
    const int tx = static_cast<int>(i % static_cast<size_t>(tilesX_)) * kTile;
    const int ty = static_cast<int>(i / static_cast<size_t>(tilesX_)) * kTile;
    const int w = std::min(kTile, width_ - tx), h = std::min(kTile, height_ - ty);
    bool alike = true;
    for (int y = 0; y < h && alike; ++y)
      for (int x = 0; x < w; ++x)
        if (std::memcmp(t + InTile(x, y), t, 4) != 0) {
          alike = false;
          break;
        }
    if (!alike) continue;
    // The value must be saved before the tile is given back, since t belongs to the pool from then
    // on.
    std::memcpy(fills_[i].v, t, 4);
    Pool().Give(t);
    tiles_[i] = nullptr;
    --heldTiles_;
  }
}
namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v;
  h *= 0x100000001B3ull;
  return h ^ (h >> 29);
}

}  // namespace

// The hash must depend on texel values alone, or Compact would change it. A tile with no memory
// therefore skips the scan and hashes its fill value, just as a held tile of that one value does.
uint64_t RenderTexture::TileHash(size_t i) const {
  const int tx = static_cast<int>(i % static_cast<size_t>(tilesX_)) * kTile;
  const int ty = static_cast<int>(i / static_cast<size_t>(tilesX_)) * kTile;
  const int w = std::min(kTile, width_ - tx), h = std::min(kTile, height_ - ty);
  uint32_t first;
  const uint8_t* t = tiles_[i];
  std::memcpy(&first, t ? t : fills_[i].v, 4);
  // A tile of one value hashes by that value, held or not.
  bool alike = true;
  for (int y = 0; t && y < h && alike; ++y)
    for (int x = 0; x < w; ++x)
      if (std::memcmp(t + InTile(x, y), &first, 4) != 0) {
        alike = false;
        break;
      }
  if (alike) return Mix(0x5eed, first);
  // Only the texels inside the texture count: those past its edge are never written.
  uint64_t sum = 0x7e1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = t + InTile(0, y);
    int x = 0;
    // Takes two texels at a time. An odd count arises only in a tile cut by the right edge: a
    // width of 99 leaves 3 columns, one pair and one single.
    for (; x + 2 <= w; x += 2) {
      uint64_t v;
      std::memcpy(&v, row + x * 4, 8);
      sum = Mix(sum, v);
    }
    if (x < w) {
      uint32_t v;
      std::memcpy(&v, row + x * 4, 4);
      sum = Mix(sum, v);
    }
  }
  return sum;
}

// A released texture hashes by its size and state only, and that result is not cached. This const
// method writes the caches without a lock, so calls on one texture must not overlap.
uint64_t RenderTexture::ContentHash() const {
  if (contentHashKnown_) return contentHash_;
  uint64_t sum = Mix(static_cast<uint64_t>(width_) << 32 | static_cast<uint32_t>(height_), created_ ? 1 : 0);
  if (!created_) return sum;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (!tileHashKnown_[i]) {
      tileHashes_[i] = TileHash(i);
      tileHashKnown_[i] = 1;
    }
    sum = Mix(sum, tileHashes_[i]);
  }
  contentHash_ = sum;
  contentHashKnown_ = true;
  return sum;
}

// Clears the flag of each tile the region overlaps: x = 30 with width 4 reaches texel 33 and so
// touches tile columns 0 and 1. The whole-texture hash is forgotten even when the clipped region
// is empty.
void RenderTexture::ForgetTileHashes(RectInt r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
  contentHashKnown_ = false;
  if (x0 >= x1 || y0 >= y1) return;
  for (int ty = y0 >> kTileShift; ty <= (y1 - 1) >> kTileShift; ++ty)
    for (int tx = x0 >> kTileShift; tx <= (x1 - 1) >> kTileShift; ++tx)
      tileHashKnown_[static_cast<size_t>(ty) * static_cast<size_t>(tilesX_) + static_cast<size_t>(tx)] = 0;
}

// Leaves fills_ alone, so the caller must set the fills for the values the tiles should now read
// as.
void RenderTexture::DropTiles() {
  for (uint8_t*& t : tiles_)
    if (t) {
      Pool().Give(t);
      t = nullptr;
    }
  heldTiles_ = 0;
}

void RenderTexture::Release() {
  DropTiles();
  const uint8_t zero[4] = {0, 0, 0, 0};
  SetAllFills(zero);
  created_ = false;
  dirty_.clear();
  ForgetTileHashes({0, 0, width_, height_});
}

// No texels need writing, since Release already set the fills to zero.
void RenderTexture::Create() {
  if (IsCreated()) return;
  created_ = true;
  dirty_.assign(1, RectInt{0, 0, width_, height_});
  ForgetTileHashes({0, 0, width_, height_});
  ++generation_;
}

Color RenderTexture::GetPixel(int x, int y) const {
  if (!created_) return Color::Clear();
  x = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
  y = y < 0 ? 0 : (y >= height_ ? height_ - 1 : y);
  const uint8_t* t = Texel(x, y);
  return {FromByte(t[0]), FromByte(t[1]), FromByte(t[2]), FromByte(t[3])};
}

// Unlike GetPixel, which clamps, this drops a write outside the texture.
void RenderTexture::SetPixel(int x, int y, Color c) {
  if (!created_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* t = Texel(x, y);
  t[0] = ToByte(c.r);
  t[1] = ToByte(c.g);
  t[2] = ToByte(c.b);
  t[3] = ToByte(c.a);
  MarkDirty({x, y, 1, 1});
}

Color RenderTexture::Sample(Vec2 uv) const {
  if (!created_) return Color::Clear();
  // Moves to a scale where whole numbers fall on texel centres. At width 4, u = 0.5 gives 1.5, an
  // even blend of texels 1 and 2; at u = 0 the left neighbour is -1, which GetPixel clamps to 0.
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
  if (!created_) return;
  // Every texel takes one value: no tile needs holding.
  DropTiles();
  const uint8_t v[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  SetAllFills(v);
  MarkDirty({0, 0, width_, height_});
}

// Copies memory only. The caller must copy the fill value too, since a tile that src does not hold
// ends up reading from fills_ here.
void RenderTexture::CopyTile(const RenderTexture& src, size_t i) {
  if (!src.tiles_[i]) {
    if (tiles_[i]) {
      Pool().Give(tiles_[i]);
      tiles_[i] = nullptr;
      --heldTiles_;
    }
    return;
  }
  if (!tiles_[i]) {
    tiles_[i] = Pool().Take();  // overwritten whole just below
    ++heldTiles_;
  }
  std::memcpy(tiles_[i], src.tiles_[i], kTileBytes);
}

bool RenderTexture::CopyFrom(const RenderTexture& src) {
  if (&src == this) return created_;
  if (!created_ || !src.created_ || src.width_ != width_ || src.height_ != height_) return false;
  fills_ = src.fills_;
  for (size_t i = 0; i < tiles_.size(); ++i) CopyTile(src, i);
  MarkDirty({0, 0, width_, height_});
  return true;
}

// Whole tiles are copied but only the clipped `r` is reported as changed. The hashes still come
// out right, because every copied tile overlaps `r` and is forgotten with it. A region wholly
// outside the texture succeeds and copies nothing.
bool RenderTexture::CopyFrom(const RenderTexture& src, RectInt r) {
  if (&src == this) return created_;
  if (!created_ || !src.created_ || src.width_ != width_ || src.height_ != height_) return false;
  const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  const int x1 = std::min(width_, r.x + r.width), y1 = std::min(height_, r.y + r.height);
  if (x0 >= x1 || y0 >= y1) return true;
  for (int ty = y0 >> kTileShift; ty <= (y1 - 1) >> kTileShift; ++ty)
    for (int tx = x0 >> kTileShift; tx <= (x1 - 1) >> kTileShift; ++tx) {
      const size_t i = static_cast<size_t>(ty) * static_cast<size_t>(tilesX_) + static_cast<size_t>(tx);
      fills_[i] = src.fills_[i];
      CopyTile(src, i);
    }
  MarkDirty({x0, y0, x1 - x0, y1 - y0});
  return true;
}

// Does no clipping: `r` must lie inside the texture, and `out` must have room for width * height *
// 4 bytes.
void RenderTexture::ReadPixels(RectInt r, uint8_t* out) const {
  const size_t row = static_cast<size_t>(r.width) * 4;
  for (int y = r.y; y < r.y + r.height; ++y) {
    uint8_t* o = out + static_cast<size_t>(y - r.y) * row;
    // Each pass copies up to the next tile boundary. For x = 30 and width 40 the runs are 2, 32
    // and 6 texels.
    for (int x = r.x; x < r.x + r.width;) {
      // One run to the end of this tile's row.
      const int end = std::min(r.x + r.width, ((x >> kTileShift) + 1) << kTileShift);
      const size_t ti = TileIndex(x, y);
      const size_t n = static_cast<size_t>(end - x) * 4;
      if (tiles_[ti]) {
        std::memcpy(o, tiles_[ti] + InTile(x, y), n);
      } else {
        const uint8_t* v = fills_[ti].v;
        if (v[0] == v[1] && v[1] == v[2] && v[2] == v[3]) {
          std::memset(o, v[0], n);
        } else {
          for (size_t i = 0; i < n; i += 4) std::memcpy(o + i, v, 4);
        }
      }
      o += n;
      x = end;
    }
  }
}

std::vector<uint8_t> RenderTexture::Pixels() const {
  std::vector<uint8_t> out;
  if (!created_) return out;
  out.resize(static_cast<size_t>(width_) * height_ * 4);
  ReadPixels({0, 0, width_, height_}, out.data());
  return out;
}

namespace {

// The bounding box of both. An empty rectangle would still stretch it to its corner, so callers
// pass non-empty ones.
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
  ForgetTileHashes(r);
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
  if (x1 <= x0 || y1 <= y0 || !created_) return;
  RectInt add{x0, y0, x1 - x0, y1 - y0};
  // Join what the new region overlaps or nearly meets, again while the grown one does.
  for (size_t i = 0; i < dirty_.size();) {
    // Two 10 by 10 regions with a gap of 2 waste 20 texels and join; with a gap of 90 they waste
    // 900 and stay apart. Long thin regions that cross can stay separate too, so listed regions
    // may overlap.
    if (Waste(dirty_[i], add) <= kJoinSlack) {
      add = Union(dirty_[i], add);
      dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(i));
      // The grown region may now be close to one already passed over, so the search starts again.
      i = 0;
    } else {
      ++i;
    }
  }
  dirty_.push_back(add);
  // Joins the cheapest pair, the first found on a tie. Since bi is always below bj, erasing bj
  // leaves bi in place.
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
    dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

RectInt RenderTexture::dirtyRect() const {
  if (dirty_.empty()) return {};
  // Starts from a real region, because starting from an empty one would pull the box to the
  // origin.
  RectInt all = dirty_[0];
  for (const RectInt& r : dirty_) all = Union(all, r);
  return all;
}

RectInt RenderTexture::TakeDirtyRect() {
  RectInt r = dirtyRect();
  dirty_.clear();
  return r;
}

// Copies into `out` and then clears, so both vectors keep their capacity for the next round.
// Either take empties the one shared list, so a second reader would find nothing.
void RenderTexture::TakeDirtyRects(std::vector<RectInt>& out) {
  out.assign(dirty_.begin(), dirty_.end());
  dirty_.clear();
}

}  // namespace hue
