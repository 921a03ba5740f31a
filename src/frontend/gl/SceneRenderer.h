#pragma once
// The forward renderer: every active camera by depth, each drawing the renderers and
// particles on the layers of its culling mask. Opaque programs first (depth-tested,
// back faces culled), then a camera's sky where nothing covers it, the blob shadows,
// and the transparent ones blended from far to near. One directional light and a
// sky-to-ground ambient light the "Lit" family of shaders.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frontend/gl/DrawList.h"
#include "frontend/gl/GlApi.h"
#include "frontend/gl/GpuMesh.h"
#include "frontend/gl/MeshCache.h"
#include "frontend/gl/ShaderLibrary.h"
#include "frontend/gl/TextureCache.h"
#include "platform/base/Mat4.h"

namespace hue {

class AssetSource;
class Camera;
class Log;
class ParticleEmitter;
class Renderer;
class Transform;
class World;

// A warm afternoon sun from behind the runner's left, a sky that lights what faces up
// and a ground that bounces a little warm light onto what faces down. The sky colours
// also paint a camera's sky and tint the water toward the horizon.
struct Lighting {
  Vec3 direction = Vec3{0.45f, -0.8f, 0.4f}.Normalized();  // the way the light travels
  Color color{0.7f, 0.63f, 0.5f};
  Color ambient{0.4f, 0.45f, 0.55f};         // from the sky, on what faces up
  Color groundAmbient{0.33f, 0.29f, 0.25f};  // from the ground, on what faces down
  Color skyTop{0.24f, 0.5f, 0.86f};
  Color skyHorizon{0.9f, 0.91f, 0.88f};

  // How far the light wraps past the terminator, so the side away from the sun still
  // shows its form instead of going flat.
  static constexpr float kWrap = 0.5f;
  // What the lit shaders give a surface of this world normal (times its colour).
  Color Received(Vec3 normal) const {
    const Vec3 n = normal.Normalized();
    const float diffuse = std::max((Dot(n, -direction.Normalized()) + kWrap) / (1 + kWrap), 0.0f);
    const float up = n.y * 0.5f + 0.5f;
    auto mix = [&](float g, float s, float l) { return g + (s - g) * up + l * diffuse; };
    return {mix(groundAmbient.r, ambient.r, color.r), mix(groundAmbient.g, ambient.g, color.g),
            mix(groundAmbient.b, ambient.b, color.b), 1};
  }
};

class SceneRenderer {
 public:
  // Shader files come from `shaders` (may be null: then everything draws in the fallback).
  SceneRenderer(const GlApi& gl, const AssetSource* shaders, Log& log);
  ~SceneRenderer();

  Lighting lighting;
  // Shown where no camera draws.
  Color emptyColor = Color::Black();

  // Draws the world into the bound framebuffer, in the width x height pixels whose
  // bottom left corner is (x, y); the rest of the framebuffer is left as it was.
  void Render(World& world, int width, int height, int x = 0, int y = 0);

  struct Stats {
    int cameras = 0;
    int drawCalls = 0;
    int fallbackDraws = 0;
    int particles = 0;
    int shadows = 0;
    int programChanges = 0;  // glUseProgram calls
    int culled = 0;          // renderers outside their camera's view, not drawn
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
    Vec3 position, right, up, forward;
    float tanHalfFov = 1, aspect = 1;
  };

  void RenderCamera(World& world, Camera& camera, bool first);
  void Submit(const Draw& d, const View& view);
  void SetProperties(const GpuProgram& p, const Renderer* r, int materialIndex);
  void Use(const GpuProgram& p);
  void SetFrame(const GpuProgram& p, const View& view, const Mat4& model, Color tint);
  void DrawMesh(const Draw& d, const View& view);
  void DrawSprite(const Draw& d, const View& view);
  void DrawLine(const Draw& d, const View& view);
  void DrawParticles(const Draw& d, const View& view);
  void DrawSky(const View& view);
  void DrawShadows(const View& view);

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
  int width_ = 1, height_ = 1;
  World* world_ = nullptr;  // during Render
};

}  // namespace hue
