#include "frontend/sdl/OffscreenTarget.h"

namespace hue {

OffscreenTarget::~OffscreenTarget() { Free(); }

void OffscreenTarget::Free() {
  if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
  if (color_) gl_.DeleteRenderbuffers(1, &color_);
  if (depth_) gl_.DeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

Status OffscreenTarget::Bind(int width, int height) {
  if (fbo_ && width == width_ && height == height_) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return {};
  }
  Free();
  gl_.GenFramebuffers(1, &fbo_);
  gl_.GenRenderbuffers(1, &color_);
  gl_.GenRenderbuffers(1, &depth_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, color_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
  GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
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
