#pragma once
// The forward renderer: every active camera by depth, each drawing the renderers and
// particles on the layers of its culling mask. Opaque programs first (depth-tested,
// back faces culled), then transparent ones blended from far to near. One directional
// light and an ambient term light the "Lit" family of shaders.
#include <memory>
#include <string>
#include <vector>

#include "frontend/DrawList.h"
#include "frontend/GlApi.h"
#include "frontend/GpuMesh.h"
#include "frontend/MeshCache.h"
#include "frontend/ShaderLibrary.h"
#include "frontend/TextureCache.h"
#include "platform/base/Mat4.h"

namespace hue {

class AssetSource;
class Camera;
class Log;
class ParticleEmitter;
class Renderer;
class Transform;
class World;

struct Lighting {
  Vec3 direction = Vec3{0.35f, -1.0f, 0.45f}.Normalized();  // the way the light travels
  Color color{0.8f, 0.78f, 0.74f};
  Color ambient{0.3f, 0.32f, 0.38f};
};

class SceneRenderer {
 public:
  // Shader files come from `shaders` (may be null: then everything draws in the fallback).
  SceneRenderer(const GlApi& gl, const AssetSource* shaders, Log& log);
  ~SceneRenderer();

  Lighting lighting;
  // Shown where no camera draws.
  Color emptyColor = Color::Black();

  // Draws the world into the bound framebuffer of the given size in pixels.
  void Render(World& world, int width, int height);

  struct Stats {
    int cameras = 0;
    int drawCalls = 0;
    int fallbackDraws = 0;
    int particles = 0;
    int programChanges = 0;  // glUseProgram calls
  };
  const Stats& stats() const { return stats_; }  // of the last Render
  MeshCache& meshes() { return meshes_; }
  TextureCache& textures() { return textures_; }
  ShaderLibrary& shaders() { return shaders_; }

  // The object's drawn world matrix, composed down its parents (exact under non-uniform
  // scale). A frame's draws take theirs from the draw list, which composes each once.
  static Mat4 WorldMatrix(const Transform& t);
  // The matrix that takes normals to world space (the cofactor of the upper 3×3, so it
  // needs no inverse and stays right for mirrored objects).
  static Mat4 NormalMatrix(const Mat4& model);

 private:
  using Draw = DrawList::Item;
  struct View {
    Mat4 viewProjection;
    Vec3 position, right, up;
  };

  void RenderCamera(World& world, Camera& camera, bool first);
  void Submit(const Draw& d, const View& view);
  void SetProperties(const GpuProgram& p, const Renderer* r, int materialIndex);
  void SetFrame(const GpuProgram& p, const View& view, const Mat4& model, Color tint);
  void DrawMesh(const Draw& d, const View& view);
  void DrawSprite(const Draw& d, const View& view);
  void DrawLine(const Draw& d, const View& view);
  void DrawParticles(const Draw& d, const View& view);

  const GlApi& gl_;
  Log& log_;
  ShaderLibrary shaders_;
  MeshCache meshes_;
  TextureCache textures_;
  GpuMesh quad_;       // the unit sprite, facing -z
  GpuMesh streaming_;  // lines and particles, rebuilt for every draw
  std::vector<GpuMesh::Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Vec3> positions_;
  DrawList drawList_;
  Stats stats_;
  // Within one camera's pass: the program bound, and the programs that already hold the
  // pass's view, light and time (GL keeps a program's uniforms while others are bound).
  const GpuProgram* bound_ = nullptr;
  std::vector<const GpuProgram*> framed_;
  double time_ = 0;
  World* world_ = nullptr;  // during Render
};

}  // namespace hue
