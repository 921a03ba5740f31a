#include "frontend/gl/TextureCache.h"

namespace hue {

TextureCache::TextureCache(const GlApi& gl) : gl_(gl) {
  const uint8_t white[4] = {255, 255, 255, 255}, clear[4] = {0, 0, 0, 0};
  white_ = MakeSolid(white);
  clear_ = MakeSolid(clear);
}

TextureCache::~TextureCache() {
  for (auto& [key, e] : entries_) gl_.DeleteTextures(1, &e.id);
  gl_.DeleteTextures(1, &white_);
  gl_.DeleteTextures(1, &clear_);
}

GLuint TextureCache::MakeSolid(const uint8_t rgba[4]) {
  GLuint id = 0;
  gl_.GenTextures(1, &id);
  gl_.BindTexture(GL_TEXTURE_2D, id);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return id;
}

GLuint TextureCache::Get(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture || !texture->IsCreated()) return clear_;
  Entry& e = entries_[texture.get()];
  if (e.texture.expired() || e.texture.lock() != texture) {
    // A texture new to this cache (or a new one where a freed one lived).
    if (e.id) gl_.DeleteTextures(1, &e.id);
    e = Entry{};
    e.texture = texture;
  }
  Upload(e, *texture);
  return e.id;
}

void TextureCache::Upload(Entry& e, RenderTexture& t) {
  const int w = t.width(), h = t.height();
  const bool whole = !e.id || e.generation != t.generation() || e.width != w || e.height != h;
  if (!e.id) gl_.GenTextures(1, &e.id);
  gl_.BindTexture(GL_TEXTURE_2D, e.id);
  if (whole || e.filter != t.filterMode) {
    GLint f = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    e.filter = t.filterMode;
  }
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (whole) {
    // Rows run bottom-up in memory and in GL alike, so no flip.
    // Texels sit in tiles, and tiles never written are not stored: gather them.
    staging_.resize(static_cast<size_t>(w) * h * 4);
    t.ReadPixels({0, 0, w, h}, staging_.data());
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    t.TakeDirtyRect();
    e.generation = t.generation();
    e.width = w;
    e.height = h;
    ++stats_.fullUploads;
    stats_.texelsUploaded += static_cast<int64_t>(w) * h;
    stats_.lastRegion = {0, 0, w, h};
    return;
  }
  // Only what changed goes up: paint lands on a few small regions of the UV layout
  // (the road's top and, through it, its underside), far apart.
  t.TakeDirtyRects(rects_);
  if (rects_.empty()) return;
  for (const RectInt& r : rects_) {
    staging_.resize(static_cast<size_t>(r.width) * r.height * 4);
    t.ReadPixels(r, staging_.data());
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    ++stats_.partialUploads;
    stats_.texelsUploaded += static_cast<int64_t>(r.width) * r.height;
    stats_.lastRegion = r;
  }
}

void TextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.texture.expired()) {
      gl_.DeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace hue
