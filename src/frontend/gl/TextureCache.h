#pragma once
// GPU mirrors of render textures. The first use uploads the whole texture; after that
// only the regions changed since the last upload go up (glTexSubImage2D, one a region).
#include <map>
#include <memory>
#include <vector>

#include "frontend/gl/GlApi.h"
#include "platform/render/RenderTexture.h"

namespace hue {

class TextureCache {
 public:
  struct Stats {
    int fullUploads = 0;
    int partialUploads = 0;
    int64_t texelsUploaded = 0;
    RectInt lastRegion;  // of the latest upload (the last region of a partial one)
  };

  explicit TextureCache(const GlApi& gl);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The GL texture showing the texture's texels now; a released or absent texture
  // shows as `clear` (transparent black) or `white` as the caller picks.
  GLuint Get(const std::shared_ptr<RenderTexture>& texture);
  GLuint white() const { return white_; }
  GLuint clear() const { return clear_; }
  // Drops mirrors whose texture is gone.
  void Sweep();

  const Stats& stats() const { return stats_; }

 private:
  struct Entry {
    std::weak_ptr<RenderTexture> texture;
    GLuint id = 0;
    uint64_t generation = 0;
    int width = 0, height = 0;
    FilterMode filter = FilterMode::Bilinear;
  };
  GLuint MakeSolid(const uint8_t rgba[4]);
  void Upload(Entry& e, RenderTexture& t);

  const GlApi& gl_;
  std::map<const RenderTexture*, Entry> entries_;
  GLuint white_ = 0, clear_ = 0;
  Stats stats_;
  std::vector<RectInt> rects_;    // reused by Upload
  std::vector<uint8_t> staging_;  // texels gathered for one upload, reused
};

}  // namespace hue
