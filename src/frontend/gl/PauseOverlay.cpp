/*
 * Draws a darkened screen with a centred label over whatever the bound framebuffer holds. Draw
 * fills a UI draw list in pixel coordinates, copies it into GPU vertices, uploads them and draws
 * the non-empty batches in list order, so the dimming quad lies under the text. The list and the
 * vertex array are members, refilled each time it draws.
 */
#include "frontend/gl/PauseOverlay.h"

#include <algorithm>
#include <cmath>

#include "frontend/gl/ShaderLibrary.h"
#include "frontend/gl/TextureCache.h"
#include "platform/base/Mat4.h"
#include "platform/render/Shader.h"
#include "platform/ui/Font.h"

namespace hue {

PauseOverlay::PauseOverlay(const GlApi& gl, ShaderLibrary& shaders, TextureCache& textures, Log& log)
    : gl_(gl), shaders_(shaders), textures_(textures), log_(log), mesh_(gl) {}

void PauseOverlay::Draw(int width, int height) {
  // An empty size leaves at once, which also keeps the divisions by w and h below finite; label_
  // then keeps its earlier value.
  if (width <= 0 || height <= 0) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  list_.Clear();
  list_.AddQuad({0, 0, w, h}, {0, 0, 1, 1}, kDim);
  label_ = {};
  if (auto font = Font::Default(&log_)) {
    // 12% of the shorter side in whole pixels, but at least 24: 1280x720 gives 86.4 and so 86,
    // while 320x180 gives 22 and is raised to 24.
    const float size = std::max(24.0f, std::round(std::min(w, h) * 0.12f));
    std::vector<Font::GlyphQuad> quads;
    Vec2 block = font->Layout(kLabel, size, 0.5f, quads);
    const float ox = std::round((w - block.x) * 0.5f), oy = std::round((h - block.y) * 0.5f);
    label_ = {ox, oy, block.x, block.y};
    list_.SetTexture(font->AtlasFor(size));
    for (const auto& q : quads)
      list_.AddQuad({ox + q.rect.x, oy + q.rect.y, q.rect.width, q.rect.height}, q.uv, kTextColor);
  }

  const GpuProgram& p = shaders_.Get("Sprite");
  vertices_.resize(list_.vertices.size());
  for (size_t i = 0; i < list_.vertices.size(); ++i) {
    vertices_[i].position = list_.vertices[i].position;
    vertices_[i].uv = list_.vertices[i].uv;
    vertices_[i].color = list_.vertices[i].color;
  }
  mesh_.Upload(vertices_, list_.indices, true);

  gl_.Viewport(0, 0, width, height);
  gl_.UseProgram(p.id());
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Disable(GL_CULL_FACE);
  gl_.DepthMask(GL_FALSE);
  gl_.Enable(GL_BLEND);
  gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Pixels, origin bottom left, to clip space.
  const Mat4 pixels = Mat4::Translate({-1, -1, 0}) * Mat4::Scale({2.0f / w, 2.0f / h, 1});
  const Mat4 identity = Mat4::Identity();
  const GpuProgram::Builtins& b = p.builtins();
  if (b.model >= 0) gl_.UniformMatrix4fv(b.model, 1, GL_FALSE, identity.data());
  if (b.viewProjection >= 0) gl_.UniformMatrix4fv(b.viewProjection, 1, GL_FALSE, pixels.data());
  if (b.tint >= 0) gl_.Uniform4f(b.tint, 1, 1, 1, 1);
  GLint unit = 0;
  // No material stands behind this draw, so vec4 properties are set to one here, and the sampler's
  // unit is noted for the batch textures.
  for (const GpuProgram::Property& prop : p.properties()) {
    if (prop.type == GL_SAMPLER_2D) {
      unit = prop.textureUnit;
    } else if (prop.type == GL_FLOAT_VEC4) {
      gl_.Uniform4f(prop.location, 1, 1, 1, 1);
    }
  }
  gl_.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  for (const UiBatch& batch : list_.batches) {
    if (batch.indexCount == 0) continue;
    gl_.BindTexture(GL_TEXTURE_2D, batch.texture ? textures_.Get(batch.texture) : textures_.white());
    mesh_.Draw(static_cast<int>(batch.firstIndex), static_cast<int>(batch.indexCount));
  }
  // Puts back depth writes, depth testing and blending for whatever draws next; face culling stays
  // off.
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.DepthMask(GL_TRUE);
  gl_.Disable(GL_BLEND);
  gl_.Enable(GL_DEPTH_TEST);
  gl_.UseProgram(0);
}

}  // namespace hue
