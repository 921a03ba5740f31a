#pragma once
// A TrueType font for UI text: metrics and layout at any pixel size, and glyph atlases
// rasterised once per size bucket (the nearest bucket at or above the size asked for,
// scaled down to it). Atlases are textures in memory (white, with the glyph coverage
// in alpha) that a front end uploads like any other texture.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Result.h"
#include "platform/ui/UIRect.h"

namespace hue {

class Log;
class RenderTexture;

class Font {
 public:
  // Where Debian's fonts-dejavu-core puts DejaVu Sans.
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The bold display face of numbers and titles: League Spartan, from fonts-league-spartan.
  static constexpr const char* kDisplayPath = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf";
  // The sizes atlases are rasterised at; larger text scales the largest one up.
  static constexpr int kBuckets[] = {12, 16, 20, 24, 32, 40, 48, 64, 80, 96};

  // The font UI text uses; a setting (or a test) may point it elsewhere.
  static const std::string& DefaultPath();
  static void SetDefaultPath(std::string path);
  // The font at `path`, loaded once and shared; null when it can't be read, which is
  // written to `log` (when given) the first time only.
  static std::shared_ptr<Font> Get(const std::string& path, Log* log);
  static std::shared_ptr<Font> Default(Log* log) { return Get(DefaultPath(), log); }
  // The display face, likewise a setting; the UI font stands in when it can't be read.
  static const std::string& DisplayPath();
  static void SetDisplayPath(std::string path);
  static std::shared_ptr<Font> Display(Log* log);
  // Reads a font file.
  static Result<std::shared_ptr<Font>> Load(const std::string& path);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  static int BucketFor(float pixelSize);

  // Height of one line (ascent to descent plus the line gap) at a pixel size.
  float LineHeight(float pixelSize) const;
  // The size of a laid-out text: its widest line by its number of lines; (0, 0) when empty.
  Vec2 Measure(std::string_view utf8, float pixelSize) const;

  struct GlyphQuad {
    Rect rect;  // in the text block: origin at its lower left, y up
    Rect uv;    // in the atlas
  };
  // Lays out the text (lines split at '\n', each placed by alignX: 0 left, 0.5 centred,
  // 1 right within the block) and returns the block's size; glyphs come from the atlas
  // of the size's bucket (atlasFor).
  Vec2 Layout(std::string_view utf8, float pixelSize, float alignX, std::vector<GlyphQuad>& out);
  // The atlas texture the quads of Layout at this size refer to.
  std::shared_ptr<RenderTexture> AtlasFor(float pixelSize);

 private:
  struct Impl;
  struct Atlas;
  Font();
  const Atlas& AtlasAt(int bucket);

  std::unique_ptr<Impl> impl_;
};

}  // namespace hue
