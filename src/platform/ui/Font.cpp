/*
 * Loads TrueType fonts, measures and places text, and rasterises glyphs into textures. Get looks
 * in a cache shared by the whole process and calls Load only for a path it has not tried. Layout
 * measures the block, then places the lines with metrics at the exact pixel size, while the glyph
 * images come from a bucket's atlas, which AtlasAt builds on first use and keeps. Measure and
 * Layout must treat characters and kerning alike, or alignment would drift. The cache, path
 * settings and atlases change without a lock, so calls that use them must not overlap between
 * threads.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/render/RenderTexture.h"
#include "platform/services/Log.h"

// The rasteriser lives in this file alone; its functions stay private to it.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace hue {

namespace {

// The characters the atlases hold: printable ASCII and Latin-1; others show as '?'.
constexpr int kRanges[2][2] = {{32, 95}, {160, 96}};
// Must equal the sum of the lengths in kRanges, as the ranges fill one glyph array back to back.
constexpr int kGlyphCount = 95 + 96;

// Index into Atlas::glyphs, or -1 for a character the atlas lacks. The second range follows the 95
// entries of the first: 65 ('A') gives 33 and 233 gives 168.
int GlyphSlot(uint32_t cp) {
  if (cp >= 32 && cp < 127) return static_cast<int>(cp - 32);
  if (cp >= 160 && cp < 256) return static_cast<int>(95 + cp - 160);
  return -1;
}

// Decodes one UTF-8 sequence at s[i], advancing i; malformed bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes. The
  // bytes C3 A9 start with 3 and end as (3 << 6) | 0x29 = 233.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so the next call starts on it. At least
    // the lead byte is consumed, so callers' loops come to an end.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// A static inside the function is built on first use, so other files' static initialisers can call
// this in whatever order they run.
std::string& DefaultPathSetting() {
  static std::string path = Font::kDefaultPath;
  return path;
}

std::string& DisplayPathSetting() {
  static std::string path = Font::kDisplayPath;
  return path;
}

std::map<std::string, std::shared_ptr<Font>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<Font>, std::less<>> cache;
  return cache;
}

}  // namespace

// The glyph entries hold page positions in pixels, counted from the top as the packer does, and
// are indexed by GlyphSlot.
struct Font::Atlas {
  int size = 0;
  std::shared_ptr<RenderTexture> texture;
  stbtt_packedchar glyphs[kGlyphCount] = {};
};

struct Font::Impl {
  // info points into these bytes, so they must not change or move once stbtt_InitFont has run.
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  // In font units; multiply by the scale for a pixel height. Descent is normally negative.
  int ascent = 0, descent = 0, lineGap = 0;
  std::map<int, std::unique_ptr<Atlas>> atlases;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

const std::string& Font::DefaultPath() { return DefaultPathSetting(); }
void Font::SetDefaultPath(std::string path) { DefaultPathSetting() = std::move(path); }
const std::string& Font::DisplayPath() { return DisplayPathSetting(); }
void Font::SetDisplayPath(std::string path) { DisplayPathSetting() = std::move(path); }

// The result can still be null, when the default font fails too.
std::shared_ptr<Font> Font::Display(Log* log) {
  if (auto f = Get(DisplayPath(), log)) return f;
  return Default(log);
}

Result<std::shared_ptr<Font>> Font::Load(const std::string& path) {
  // stdio, not a file stream: the browser build then carries no stream or locale code.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return Error{"can't open font \"" + path + "\""};
  std::shared_ptr<Font> f(new Font());
  auto& b = f->impl_->bytes;
  unsigned char chunk[16384];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) b.insert(b.end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error. ferror tells them apart and has to be asked
  // before the file is closed.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return Error{"can't read font \"" + path + "\""};
  // An empty file takes the same error path as data that is not a font.
  int offset = b.empty() ? -1 : stbtt_GetFontOffsetForIndex(b.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->impl_->info, b.data(), offset))
    return Error{"\"" + path + "\" is not a TrueType font"};
  stbtt_GetFontVMetrics(&f->impl_->info, &f->impl_->ascent, &f->impl_->descent, &f->impl_->lineGap);
  return f;
}

// A remembered failure stays null for the rest of the process, even if the file turns up later. If
// the first call for a path has no log, its failure is not written by later calls either.
std::shared_ptr<Font> Font::Get(const std::string& path, Log* log) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  Result<std::shared_ptr<Font>> loaded = Load(path);
  if (!loaded && log) log->Error("text: " + loaded.error().message + "; text draws nothing");
  std::shared_ptr<Font> f = loaded.value_or(nullptr);
  cache[path] = f;  // a failure is remembered too, so it is reported once
  return f;
}

// Size 17 gives bucket 20; sizes above the last bucket give 96.
int Font::BucketFor(float pixelSize) {
  for (int b : kBuckets)
    if (static_cast<float>(b) >= pixelSize) return b;
  return kBuckets[std::size(kBuckets) - 1];
}

// Subtracting the negative descent adds it. With ascent 800, descent -200 and line gap 100, size
// 20 gives a scale of 0.02 and a height of 22.
float Font::LineHeight(float pixelSize) const {
  const Impl& m = *impl_;
  float s = stbtt_ScaleForPixelHeight(&m.info, pixelSize);
  return static_cast<float>(m.ascent - m.descent + m.lineGap) * s;
}

// The map owns each atlas through a pointer, so a returned reference stays valid when further
// buckets are added.
const Font::Atlas& Font::AtlasAt(int bucket) {
  auto& slot = impl_->atlases[bucket];
  if (slot) return *slot;
  slot = std::make_unique<Atlas>();
  Atlas& a = *slot;
  a.size = bucket;
  // Grow the page until every glyph fits.
  int w = 256, h = 256;
  std::vector<unsigned char> alpha;
  // Width and height double in turn: 256x256, 512x256, 512x512 and so on, until the height reaches
  // 4096. Each try starts with a blank page and a new packer, and overwrites the glyph entries of
  // the last one.
  while (true) {
    alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    stbtt_pack_context pc;
    // Stride 0 means rows without gaps; the padding of one pixel keeps neighbouring glyphs apart.
    bool ok = stbtt_PackBegin(&pc, alpha.data(), w, h, 0, 1, nullptr) != 0;
    if (ok) {
      int done = 0;
      for (const auto& r : kRanges) {
        // The offset done puts the second range at entry 95, where GlyphSlot expects it.
        ok = ok && stbtt_PackFontRange(&pc, impl_->bytes.data(), 0, static_cast<float>(bucket), r[0], r[1],
                                       a.glyphs + done) != 0;
        done += r[1];
      }
      stbtt_PackEnd(&pc);
    }
    if (ok || h >= 4096) break;
    if (w <= h)
      w *= 2;
    else
      h *= 2;
  }
  // Rows go bottom-up in a texture, top-down in the packer's page.
  auto tex = std::make_shared<RenderTexture>(w, h);
  tex->name = "font atlas " + std::to_string(bucket);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The page's top row lands in texture row h - 1; Layout makes up for this when it computes
      // v.
      uint8_t* t = tex->Texel(x, h - 1 - y);
      t[0] = t[1] = t[2] = 255;
      t[3] = alpha[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
  tex->MarkDirty({0, 0, w, h});
  a.texture = std::move(tex);
  return a;
}

std::shared_ptr<RenderTexture> Font::AtlasFor(float pixelSize) { return AtlasAt(BucketFor(pixelSize)).texture; }

// Sums advances and kerning for each line and keeps the widest. A newline at the end opens one
// more line, so "a\n" counts as two.
Vec2 Font::Measure(std::string_view text, float pixelSize) const {
  // Written as a negation so that a NaN size is turned away too.
  if (text.empty() || !(pixelSize > 0)) return {};
  const Impl& m = *impl_;
  const float s = stbtt_ScaleForPixelHeight(&m.info, pixelSize);
  float widest = 0, line = 0;
  int lines = 1;
  uint32_t prev = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0;
      prev = 0;
      ++lines;
      continue;
    }
    if (cp == '\r') continue;
    if (cp == '\t') cp = ' ';
    if (GlyphSlot(cp) < 0) cp = '?';
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&m.info, static_cast<int>(cp), &advance, &bearing);
    // prev is 0 at the start of a line, where there is no pair to kern.
    if (prev)
      line +=
          static_cast<float>(stbtt_GetCodepointKernAdvance(&m.info, static_cast<int>(prev), static_cast<int>(cp))) * s;
    line += static_cast<float>(advance) * s;
    prev = cp;
  }
  widest = std::max(widest, line);
  return {widest, static_cast<float>(lines) * LineHeight(pixelSize)};
}

Vec2 Font::Layout(std::string_view text, float pixelSize, float alignX, std::vector<GlyphQuad>& out) {
  Vec2 block = Measure(text, pixelSize);
  if (block.x <= 0 && block.y <= 0) return block;
  const Impl& m = *impl_;
  const Atlas& atlas = AtlasAt(BucketFor(pixelSize));
  const float s = stbtt_ScaleForPixelHeight(&m.info, pixelSize);
  // Size 18 uses bucket 20 and a factor of 0.9; size 120 uses bucket 96 and 1.25.
  const float toSize = pixelSize / static_cast<float>(atlas.size);  // atlas pixels to these pixels
  const float lineHeight = LineHeight(pixelSize);
  const float aw = static_cast<float>(atlas.texture->width()), ah = static_cast<float>(atlas.texture->height());

  size_t lineStart = 0;
  int lineIndex = 0;
  // The bound is inclusive so that a text ending in a newline gets its empty last line, matching
  // Measure.
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // In a block 100 wide, a line of 60 starts at 20 when centred.
    float pen = (block.x - Measure(line, pixelSize).x) * Clamp01(alignX);
    // y points up, so the first baseline lies one ascent below the top of the block. With height
    // 44, line height 22 and ascent 16, the baselines are at 28 and 6.
    float baseline = block.y - static_cast<float>(lineIndex) * lineHeight - static_cast<float>(m.ascent) * s;
    uint32_t prev = 0;
    for (size_t i = 0; i < line.size();) {
      uint32_t cp = NextCodepoint(line, i);
      if (cp == '\r') continue;
      if (cp == '\t') cp = ' ';
      int slot = GlyphSlot(cp);
      if (slot < 0) {
        cp = '?';
        slot = GlyphSlot(cp);
      }
      if (prev)
        pen +=
            static_cast<float>(stbtt_GetCodepointKernAdvance(&m.info, static_cast<int>(prev), static_cast<int>(cp))) *
            s;
      const stbtt_packedchar& g = atlas.glyphs[slot];
      // A blank glyph such as a space gives no quad but still moves the pen.
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        GlyphQuad q;
        // The packer measures offsets downwards from the baseline, so the glyph's bottom, yoff2,
        // is subtracted to give the lower edge.
        q.rect = {pen + g.xoff * toSize, baseline - g.yoff2 * toSize, (g.xoff2 - g.xoff) * toSize,
                  (g.yoff2 - g.yoff) * toSize};
        // y1 is the glyph's bottom in the page, so 1 - y1 / ah is its lower edge in the flipped
        // texture.
        q.uv = {g.x0 / aw, 1 - g.y1 / ah, (g.x1 - g.x0) / aw, (g.y1 - g.y0) / ah};
        out.push_back(q);
      }
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&m.info, static_cast<int>(cp), &advance, &bearing);
      pen += static_cast<float>(advance) * s;
      prev = cp;
    }
    // Only the last line ends at the end of the text; a line before a final newline ends one
    // character sooner.
    if (lineEnd == text.size()) break;
    lineStart = lineEnd + 1;
    ++lineIndex;
  }
  return block;
}

}  // namespace hue
