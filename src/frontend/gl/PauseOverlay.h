#pragma once
// What a suspended game shows: the frozen picture dimmed, with "Paused" across the
// middle. The front end's own drawing, not part of the world, so a suspension leaves
// no trace in the game's state.
#include <vector>

#include "frontend/gl/GlApi.h"
#include "frontend/gl/GpuMesh.h"
#include "platform/base/Math.h"
#include "platform/ui/UiDrawList.h"

namespace hue {

class Log;
class ShaderLibrary;
class TextureCache;

class PauseOverlay {
 public:
  static constexpr Color kDim{0, 0, 0, 0.6f};
  static constexpr Color kTextColor = Color::White();
  static constexpr const char* kLabel = "Paused";

  PauseOverlay(const GlApi& gl, ShaderLibrary& shaders, TextureCache& textures, Log& log);

  // Draws over the bound framebuffer of the given size in pixels.
  void Draw(int width, int height);
  // Where the label's glyphs went in the last Draw (pixels, origin bottom left).
  const Rect& labelRect() const { return label_; }

 private:
  const GlApi& gl_;
  ShaderLibrary& shaders_;
  TextureCache& textures_;
  Log& log_;
  GpuMesh mesh_;
  UiDrawList list_;
  std::vector<GpuMesh::Vertex> vertices_;
  Rect label_;
};

}  // namespace hue
