/*
 * Turns each canvas's draw list into GL draw calls with one shared shader program. Draw refills
 * list_, vertices_ and mesh_ for every canvas it takes and finds each batch's texture through
 * textures_, while DrawPicture stretches a fixed unit square over a viewport. Both do nothing
 * without a program. Once past their early returns, both set the GL state they need and leave
 * depth writes and the depth test on.
 */
#include "frontend/gl/UiRenderer.h"

#include "platform/base/Mat4.h"
#include "platform/content/AssetSource.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace hue {

UiRenderer::UiRenderer(const GlApi& gl, const AssetSource* shaders, Log& log)
    : gl_(gl), mesh_(gl), picture_(gl), textures_(gl) {
  std::vector<GpuMesh::Vertex> square(4);
  const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    square[i].position = {corners[i].x, corners[i].y, 0};
    square[i].uv = corners[i];
  }
  picture_.Upload(square, {0, 1, 2, 0, 2, 3}, false);
  Result<std::string> text = shaders ? shaders->Read("shaders/UI.glsl") : Error{"no asset source"};
  if (!text) {
    log.Error("UI shader: " + text.error().message + "; the UI is not drawn");
    return;
  }
  Result<std::unique_ptr<GpuProgram>> program = GpuProgram::Build(gl, "UI", *text);
  if (!program) {
    log.Error("UI shader: " + program.error().message + "; the UI is not drawn");
    return;
  }
  program_ = std::move(*program);
  // GL answers -1 for a uniform the linked program does not use, hence the >= 0 test before each
  // later set.
  viewProjection_ = gl.GetUniformLocation(program_->id(), "uViewProjection");
  texture_ = gl.GetUniformLocation(program_->id(), "uTexture");
}

UiRenderer::~UiRenderer() = default;

void UiRenderer::DrawPicture(GLuint texture, int width, int height, int x, int y) {
  if (!program_ || width <= 0 || height <= 0) return;
  gl_.Viewport(x, y, width, height);
  gl_.Disable(GL_BLEND);
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Disable(GL_CULL_FACE);
  gl_.DepthMask(GL_FALSE);
  gl_.UseProgram(program_->id());
  gl_.ActiveTexture(GL_TEXTURE0);
  if (texture_ >= 0) gl_.Uniform1i(texture_, 0);
  // The unit square over the whole of clip space.
  const Mat4 fill = Mat4::Translate({-1, -1, 0}) * Mat4::Scale({2, 2, 1});
  // The scale applies before the shift: corner 0 goes to 0 * 2 - 1 = -1 and corner 1 to 1 * 2 - 1
  // = 1.
  if (viewProjection_ >= 0) gl_.UniformMatrix4fv(viewProjection_, 1, GL_FALSE, fill.data());
  gl_.BindTexture(GL_TEXTURE_2D, texture);
  picture_.DrawAll();
  // The depth mask also governs glClear, so left off it would keep a later depth clear from
  // working.
  gl_.DepthMask(GL_TRUE);
  gl_.Enable(GL_DEPTH_TEST);
}

void UiRenderer::Draw(World& world, int width, int height, Canvases which, int x, int y) {
  // Reset ahead of the early returns, so a Draw that does nothing reports zeros.
  stats_ = {};
  if (!program_ || width <= 0 || height <= 0) return;
  std::vector<Canvas*> canvases = Canvas::ActiveCanvases(world);
  if (canvases.empty()) return;
  const Camera* mainCamera = Camera::main(world);
  const std::vector<Camera*> cameras = Camera::AllCameras(world);  // in drawing order

  gl_.Viewport(x, y, width, height);
  gl_.UseProgram(program_->id());
  gl_.Enable(GL_BLEND);
  gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl_.Disable(GL_CULL_FACE);
  gl_.DepthMask(GL_FALSE);
  gl_.ActiveTexture(GL_TEXTURE0);
  if (texture_ >= 0) gl_.Uniform1i(texture_, 0);
  // Pixels, origin bottom left, to clip space.
  const Mat4 pixels = Mat4::Translate({-1, -1, 0}) *
                      Mat4::Scale({2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height), 1});

  for (Canvas* canvas : canvases) {
    if ((which == Canvases::WorldSpace && !canvas->worldSpace()) ||
        (which == Canvases::ScreenSpace && canvas->worldSpace()))
      continue;
    // A world-space canvas is seen by the last-drawn camera whose mask holds its layer
    // (the puzzle's labels by the puzzle camera), else by the main camera.
    const Camera* camera = mainCamera;
    if (canvas->worldSpace()) {
      const int layer = canvas->gameObject().layer;
      // Runs to the end without a break, since a later match must replace an earlier one: matches
      // at positions 0 and 2 give the camera at 2.
      for (const Camera* c : cameras)
        if (c->cullingMask.Contains(layer)) camera = c;
      // Past this point a world-space canvas has a camera; a screen-space one may still pass null
      // to BuildDrawList.
      if (!camera) continue;
    }
    list_.Clear();
    canvas->BuildDrawList(list_, camera);
    if (list_.indices.empty()) continue;
    ++stats_.canvases;
    if (canvas->worldSpace()) {
      // Set per canvas, because world-space and screen-space ones can follow each other in one
      // pass.
      gl_.Enable(GL_DEPTH_TEST);
      Mat4 vp = camera->projectionMatrix() * camera->worldToCameraMatrix();
      if (viewProjection_ >= 0) gl_.UniformMatrix4fv(viewProjection_, 1, GL_FALSE, vp.data());
    } else {
      gl_.Disable(GL_DEPTH_TEST);
      // At width 800, x = 400 becomes 400 * 2 / 800 - 1 = 0, the middle of the viewport.
      if (viewProjection_ >= 0) gl_.UniformMatrix4fv(viewProjection_, 1, GL_FALSE, pixels.data());
    }
    vertices_.resize(list_.vertices.size());
    for (size_t i = 0; i < list_.vertices.size(); ++i) {
      const UiVertex& v = list_.vertices[i];
      vertices_[i].position = v.position;
      vertices_[i].uv = v.uv;
      vertices_[i].color = v.color;
    }
    // One upload serves the whole canvas; the batches below are index ranges into it.
    mesh_.Upload(vertices_, list_.indices, true);
    for (const UiBatch& b : list_.batches) {
      if (b.indexCount == 0) continue;
      // Get binds the texture itself while uploading changes, but as an argument it runs before
      // this bind. A batch without a texture needs white() here, as Get would return the
      // transparent one for null.
      gl_.BindTexture(GL_TEXTURE_2D, b.texture ? textures_.Get(b.texture) : textures_.white());
      mesh_.Draw(static_cast<int>(b.firstIndex), static_cast<int>(b.indexCount));
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(b.indexCount / 3);
    }
  }
  // Comes after the last batch is drawn. The early returns skip it, so mirrors of freed textures
  // then wait for a later Draw.
  textures_.Sweep();
  gl_.DepthMask(GL_TRUE);
  gl_.Disable(GL_BLEND);
  gl_.Enable(GL_DEPTH_TEST);
}

}  // namespace hue
