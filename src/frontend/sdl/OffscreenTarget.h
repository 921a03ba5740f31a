#pragma once
// A framebuffer of its own (RGBA8 colour and depth) for frames that are read back
// rather than shown, so a capture never depends on a window being visible, or (Sampled)
// whose colour a later pass draws from: the scene at a lower resolution.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/gl/GlApi.h"
#include "platform/base/Result.h"

namespace hue {

class OffscreenTarget {
 public:
  enum Kind { ReadBack, Sampled };
  explicit OffscreenTarget(const GlApi& gl, Kind kind = ReadBack) : gl_(gl), kind_(kind) {}
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // (Re)allocates for the size and binds it for drawing; the error says why when the
  // driver refuses the framebuffer.
  Status Bind(int width, int height);
  static void Unbind(const GlApi& gl) { gl.BindFramebuffer(GL_FRAMEBUFFER, 0); }

  GLuint framebuffer() const { return fbo_; }
  // The colour as a linearly filtered texture (Sampled only, else 0).
  GLuint colorTexture() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void Free();
  const GlApi& gl_;
  Kind kind_;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0, texture_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace hue
