/*
 * Keeps one framebuffer with colour and depth storage, built on the first Bind and rebuilt when
 * the size changes. Bind leaves it bound for drawing, while Free returns every name and the size
 * to zero. All calls go through the GlApi held by reference, so that object must outlive the
 * target, and the context must be current whenever it is bound or destroyed.
 */
#include "frontend/sdl/OffscreenTarget.h"

namespace hue {

OffscreenTarget::~OffscreenTarget() { Free(); }

void OffscreenTarget::Free() {
  if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
  if (color_) gl_.DeleteRenderbuffers(1, &color_);
  if (depth_) gl_.DeleteRenderbuffers(1, &depth_);
  if (texture_) gl_.DeleteTextures(1, &texture_);
  fbo_ = color_ = depth_ = texture_ = 0;
  width_ = height_ = 0;
}

Status OffscreenTarget::Bind(int width, int height) {
  // Binding at the same size allocates nothing and keeps the existing contents, so it is cheap to
  // call each frame.
  if (fbo_ && width == width_ && height == height_) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return {};
  }
  Free();
  gl_.GenFramebuffers(1, &fbo_);
  gl_.GenRenderbuffers(1, &depth_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (kind_ == Sampled) {
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is allocated, so sampling is told that no further mipmap levels exist.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  } else {
    gl_.GenRenderbuffers(1, &color_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, color_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  }
  gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
  GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // On refusal the default framebuffer is bound again and everything is freed, so the next Bind
  // starts from nothing.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    Free();
    return Error{"offscreen framebuffer incomplete (status " + std::to_string(status) + ")"};
  }
  width_ = width;
  height_ = height;
  return {};
}

}  // namespace hue
