#pragma once
// Draws the UI on top of the scene: world-space canvases with the camera that draws their layer
// (depth-tested against the scene, not writing depth), then screen-space canvases in
// pixels by sort order. The layout, fills and glyph atlases come from the platform;
// this only uploads textures and draws the triangles.
#include <memory>
#include <vector>

#include "frontend/gl/GlApi.h"
#include "frontend/gl/GpuMesh.h"
#include "frontend/gl/GpuProgram.h"
#include "frontend/gl/TextureCache.h"
#include "platform/ui/UiDrawList.h"

namespace hue {

class AssetSource;
class Log;
class World;

class UiRenderer {
 public:
  // The program comes from "shaders/UI.glsl" in `shaders`.
  UiRenderer(const GlApi& gl, const AssetSource* shaders, Log& log);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Which canvases a Draw takes: world-space ones go with the scene when it is drawn at
  // a lower resolution (they test against its depth), screen-space ones stay sharp.
  enum class Canvases { All, WorldSpace, ScreenSpace };
  // Draws every active canvas of the world into the bound framebuffer, over what is
  // there, in the width x height pixels whose bottom left corner is (x, y).
  void Draw(World& world, int width, int height, Canvases which = Canvases::All, int x = 0, int y = 0);

  // Covers the width x height pixels of the bound framebuffer whose bottom left corner is
  // (x, y) with a texture, unblended: the scene drawn at a lower resolution, stretched
  // with the texture's filter.
  void DrawPicture(GLuint texture, int width, int height, int x = 0, int y = 0);
  // False when the UI's program did not build: then nothing is drawn.
  bool canDraw() const { return program_ != nullptr; }

  struct Stats {
    int canvases = 0;
    int drawCalls = 0;
    int triangles = 0;
  };
  const Stats& stats() const { return stats_; }  // of the last Draw

 private:
  const GlApi& gl_;
  std::unique_ptr<GpuProgram> program_;
  GLint viewProjection_ = -1, texture_ = -1;
  GpuMesh mesh_;
  GpuMesh picture_;  // the unit square DrawPicture stretches
  TextureCache textures_;
  UiDrawList list_;
  std::vector<GpuMesh::Vertex> vertices_;
  Stats stats_;
};

}  // namespace hue
