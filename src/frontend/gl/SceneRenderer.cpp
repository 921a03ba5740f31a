/*
 * Turns a world into GL draws, one pass per camera. Render sets the target area and walks the
 * cameras; RenderCamera builds the draw list and runs opaque draws, sky, shadows and transparent
 * draws in that order, changing depth, cull and blend state between them. Submit binds an item's
 * program and hands it to the method for its kind, which sets uniforms and draws. Lines,
 * particles, sky and shadows share the scratch arrays and one streaming mesh, so each must upload
 * and draw before the next begins. The caches are swept after the last camera.
 */
#include "frontend/gl/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/ProceduralPose.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/services/Log.h"

namespace hue {

namespace {

// The window's programs for the draw list.
class LibraryPrograms : public DrawList::Programs {
 public:
  explicit LibraryPrograms(ShaderLibrary& shaders) : shaders_(shaders) {}
  DrawList::Program Get(const std::string& shaderName) override { return Of(shaders_.Get(shaderName)); }
  DrawList::Program Fallback() override { return Of(shaders_.fallback()); }

 private:
  // Carries the program's address as the handle that Submit later dereferences, together with the
  // flag saying whether it is transparent.
  static DrawList::Program Of(const GpuProgram& p) { return {&p, p.transparent()}; }
  ShaderLibrary& shaders_;
};

// True as soon as one weight differs from zero, negative ones included. With no weights or all at
// zero the figure can use the mirror shared by its mesh instead of a deformed copy.
bool HasWeights(const SkinnedMeshRenderer& r) {
  for (float w : r.blendShapeWeights())
    if (w != 0) return true;
  return false;
}

}  // namespace

SceneRenderer::SceneRenderer(const GlApi& gl, const AssetSource* shaders, Log& log)
    : gl_(gl), log_(log), shaders_(gl, shaders, log), meshes_(gl, log), textures_(gl), quad_(gl), streaming_(gl) {
  std::vector<GpuMesh::Vertex> v(4);
  const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    // Centres the unit square on the origin, so corners run from -0.5 to 0.5 while the texture
    // coordinates keep 0 to 1.
    v[i].position = {corners[i].x - 0.5f, corners[i].y - 0.5f, 0};
    v[i].normal = {0, 0, -1};
    v[i].uv = corners[i];
  }
  // Clockwise seen from -z, the side that faces the camera.
  quad_.Upload(v, {0, 3, 2, 0, 2, 1}, false);
}

SceneRenderer::~SceneRenderer() = default;

Mat4 SceneRenderer::WorldMatrix(const Transform& t) {
  Mat4 local = ProceduralPose::DrawnLocalMatrix(t);
  // Recurses up to the root, parent on the left: a child's local matrix applies first, then its
  // parent's, and so on outwards.
  return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}

Mat4 SceneRenderer::NormalMatrix(const Mat4& model) {
  // a(row, col) of the upper 3×3.
  auto a = [&](int r, int c) { return model.m[c][r]; };
  // Taking the other two rows and columns cyclically builds the alternating cofactor sign into the
  // product, so no separate sign table is needed.
  auto cof = [&](int r, int c) {
    int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    return a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
  };
  float det = a(0, 0) * cof(0, 0) + a(0, 1) * cof(0, 1) + a(0, 2) * cof(0, 2);
  // The cofactor matrix is the inverse transpose times the determinant, so a mirrored model would
  // flip its normals without this sign. Scale (-1, 1, 1) has cofactors (1, -1, -1) and determinant
  // -1, giving (-1, 1, 1). The results are not unit length: scale (2, 1, 1) gives (1, 2, 2).
  float sign = det < 0 ? -1.0f : 1.0f;
  Mat4 n;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) n.m[c][r] = cof(r, c) * sign;
  return n;
}

void SceneRenderer::Render(World& world, int width, int height, int x, int y) {
  // The counters restart here and add up over all cameras, so a renderer culled by two cameras
  // counts twice.
  stats_ = {};
  world_ = &world;
  time_ = world.time.time;
  // Clamped to one so that the aspect ratio never divides by zero; the viewport and scissor take
  // the sizes as given.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  gl_.Viewport(x, y, width, height);
  // The cameras' clears stay inside the area too.
  gl_.Enable(GL_SCISSOR_TEST);
  gl_.Scissor(x, y, width, height);
  gl_.FrontFace(GL_CW);  // meshes wind clockwise seen from outside
  // A depth clear writes nothing while the depth mask is off, so it is turned on before any clear.
  gl_.DepthMask(GL_TRUE);
  drawList_.BeginFrame();
  std::vector<Camera*> cameras = Camera::AllCameras(world);
  if (cameras.empty()) {
    gl_.ClearColor(emptyColor.r, emptyColor.g, emptyColor.b, emptyColor.a);
    gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  bool first = true;
  for (Camera* c : cameras) {
    RenderCamera(world, *c, first);
    first = false;
  }
  gl_.Disable(GL_SCISSOR_TEST);
  // Sweeping waits until every camera has drawn, because a deformed mirror unused since the last
  // sweep is dropped.
  meshes_.Sweep();
  textures_.Sweep();
  world_ = nullptr;
}

void SceneRenderer::RenderCamera(World& world, Camera& camera, bool first) {
  ++stats_.cameras;
  // The first camera clears the frame; later ones draw over it with fresh depth.
  gl_.DepthMask(GL_TRUE);
  if (first) {
    Color c = camera.clearColor;
    gl_.ClearColor(c.r, c.g, c.b, c.a);
    gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    // Colour is kept so this camera layers over the earlier ones, while the fresh depth stops
    // their geometry from hiding its own.
    gl_.Clear(GL_DEPTH_BUFFER_BIT);
  }
  View view;
  view.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const Transform& t = camera.transform();
  view.position = t.position();
  view.right = t.right();
  view.up = t.up();
  view.forward = t.forward();
  // fieldOfView is the vertical angle in degrees: 60 gives tan 30°, about 0.577. DrawSky widens it
  // by the aspect for the horizontal.
  view.tanHalfFov = std::tan(camera.fieldOfView * 0.5f * kPi / 180.0f);
  view.aspect = static_cast<float>(width_) / static_cast<float>(height_);
  LibraryPrograms programs(shaders_);
  // Renderers wholly outside the view are left out before their figures are posed.
  drawList_.Build(world, camera.cullingMask.value, view.position, programs, &view.viewProjection);
  stats_.culled += drawList_.culled();
  // Both records describe one pass. A new camera has another view, so programs that hold the
  // previous camera's uniforms must receive them again.
  bound_ = nullptr;
  framed_.clear();

  gl_.Enable(GL_DEPTH_TEST);
  // Less-or-equal lets a fragment exactly at the cleared far depth pass, which the sky needs to
  // show on uncovered pixels.
  gl_.DepthFunc(GL_LEQUAL);
  gl_.Disable(GL_BLEND);
  gl_.Enable(GL_CULL_FACE);
  gl_.CullFace(GL_BACK);
  for (const Draw& d : drawList_.opaque()) Submit(d, view);
  // The sky after the opaque draws, at the far plane: only the uncovered pixels pay.
  gl_.DepthMask(GL_FALSE);
  gl_.Disable(GL_CULL_FACE);
  if (camera.clearFlags == CameraClearFlags::Skybox) DrawSky(view);

  // From here on depth is tested but not written (the mask went off before the sky), so blended
  // surfaces hide behind opaque ones without blocking each other.
  gl_.Enable(GL_BLEND);
  gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawShadows(view);
  for (const Draw& d : drawList_.transparent()) Submit(d, view);
  gl_.DepthMask(GL_TRUE);
  gl_.Disable(GL_BLEND);
  gl_.UseProgram(0);
  bound_ = nullptr;
}

void SceneRenderer::Submit(const Draw& d, const View& view) {
  // Binding comes first because the glUniform calls made further down act on the program in use.
  Use(*d.program);
  if (shaders_.IsFallback(*d.program)) ++stats_.fallbackDraws;
  switch (d.kind) {
    case DrawList::Kind::Particles:
      DrawParticles(d, view);
      break;
    case DrawList::Kind::Sprite:
      DrawSprite(d, view);
      break;
    case DrawList::Kind::Line:
      DrawLine(d, view);
      break;
    case DrawList::Kind::Mesh:
      DrawMesh(d, view);
      break;
  }
}

// Runs of draws with one program (a crowd's limbs) bind it once; every pass binds
// through here so the next draw knows what is bound.
void SceneRenderer::Use(const GpuProgram& p) {
  if (&p == bound_) return;
  gl_.UseProgram(p.id());
  bound_ = &p;
  ++stats_.programChanges;
}

// Requires p to be bound already. Model, normal matrix and tint are sent for every draw; the rest
// only on a program's first draw in this camera's pass. A negative location means the program
// lacks that uniform, and it is skipped.
void SceneRenderer::SetFrame(const GpuProgram& p, const View& view, const Mat4& model, Color tint) {
  const GpuProgram::Builtins& b = p.builtins();
  if (b.model >= 0) gl_.UniformMatrix4fv(b.model, 1, GL_FALSE, model.data());
  if (b.normalMatrix >= 0) gl_.UniformMatrix4fv(b.normalMatrix, 1, GL_FALSE, NormalMatrix(model).data());
  if (b.tint >= 0) gl_.Uniform4f(b.tint, tint.r, tint.g, tint.b, tint.a);
  // What the whole pass shares goes to each program once.
  if (std::find(framed_.begin(), framed_.end(), &p) != framed_.end()) return;
  // Recorded by address, and RenderCamera empties the list before each pass.
  framed_.push_back(&p);
  if (b.viewProjection >= 0) gl_.UniformMatrix4fv(b.viewProjection, 1, GL_FALSE, view.viewProjection.data());
  if (b.lightDirection >= 0) {
    Vec3 l = lighting.direction.Normalized();
    gl_.Uniform3f(b.lightDirection, l.x, l.y, l.z);
  }
  if (b.lightColor >= 0) gl_.Uniform3f(b.lightColor, lighting.color.r, lighting.color.g, lighting.color.b);
  if (b.ambient >= 0) gl_.Uniform3f(b.ambient, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);
  if (b.groundAmbient >= 0) {
    const Color& g = lighting.groundAmbient;
    gl_.Uniform3f(b.groundAmbient, g.r, g.g, g.b);
  }
  if (b.skyTop >= 0) gl_.Uniform3f(b.skyTop, lighting.skyTop.r, lighting.skyTop.g, lighting.skyTop.b);
  if (b.skyHorizon >= 0) {
    const Color& h = lighting.skyHorizon;
    gl_.Uniform3f(b.skyHorizon, h.r, h.g, h.b);
  }
  if (b.cameraPosition >= 0) gl_.Uniform3f(b.cameraPosition, view.position.x, view.position.y, view.position.z);
  if (b.time >= 0) gl_.Uniform1f(b.time, static_cast<float>(time_));
}

// Feeds every property the program declares, so a value left by the previous draw with the same
// program cannot leak into this one. A null r, as for particles, gives each property its default.
void SceneRenderer::SetProperties(const GpuProgram& p, const Renderer* r, int materialIndex) {
  static const int kMainTex = Shader::PropertyToID("_MainTex");
  static const int kMaskTexture = Shader::PropertyToID("_MaskTexture");
  for (const GpuProgram::Property& prop : p.properties()) {
    const MaterialProperty* mp = r ? r->FindProperty(prop.id, materialIndex) : nullptr;
    if (prop.type == GL_SAMPLER_2D) {
      // An unset paint mask holds no paint; any other unset texture multiplies as white.
      GLuint tex = prop.id == kMaskTexture ? textures_.clear() : textures_.white();
      // A texture set on the material wins. The sprite's picture is looked up only for the main
      // texture, and if the library does not find it the white default stays.
      if (mp && mp->kind == PropertyKind::Texture) {
        tex = textures_.Get(mp->texture);
      } else if (prop.id == kMainTex && world_ && world_->assets) {
        // A sprite's picture stands in for an unset main texture.
        if (const auto* s = dynamic_cast<const SpriteRenderer*>(r); s && !s->sprite.empty())
          if (auto pic = world_->assets->Find<RenderTexture>(s->sprite)) tex = textures_.Get(pic);
      }
      gl_.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(prop.textureUnit));
      gl_.BindTexture(GL_TEXTURE_2D, tex);
      continue;
    }
    // A texture stored under a property that the shader declares as a number is ignored in favour
    // of the shader's fallback value.
    Vec4 v = mp && mp->kind != PropertyKind::Texture ? mp->value : prop.fallback;
    switch (prop.type) {
      case GL_FLOAT:
        gl_.Uniform1f(prop.location, v.x);
        break;
      case GL_FLOAT_VEC2:
        gl_.Uniform2f(prop.location, v.x, v.y);
        break;
      case GL_FLOAT_VEC3:
        gl_.Uniform3f(prop.location, v.x, v.y, v.z);
        break;
      case GL_FLOAT_VEC4:
        gl_.Uniform4f(prop.location, v.x, v.y, v.z, v.w);
        break;
      case GL_INT:
      case GL_BOOL:
        // The cast drops the fraction, so 2.9 arrives as 2.
        gl_.Uniform1i(prop.location, static_cast<GLint>(v.x));
        break;
      default:
        break;  // matrices and the like are not material inputs
    }
  }
  gl_.ActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::DrawMesh(const Draw& d, const View& view) {
  const Renderer& r = *d.renderer;
  const GpuMesh* gpu = nullptr;
  const Mesh* mesh = r.drawnMesh();
  // Deformed mirrors are keyed by the renderer, not the mesh, so two figures sharing a mesh can
  // hold different blend shapes. Undeformed ones share the mesh's own mirror.
  if (auto* s = dynamic_cast<const SkinnedMeshRenderer*>(&r); s && HasWeights(*s)) {
    s->GetDrawnPositions(positions_);
    gpu = meshes_.GetDeformed(s, *mesh, positions_);
  } else if (auto* m = dynamic_cast<const MeshRenderer*>(&r)) {
    gpu = meshes_.Get(m->mesh);
  } else if (s) {
    gpu = meshes_.Get(s->mesh);
  }
  // No mirror means the mesh data was inconsistent or the renderer is of neither kind; nothing is
  // drawn or counted.
  if (!gpu) return;
  SetFrame(*d.program, view, d.model, Color::White());
  SetProperties(*d.program, &r, d.materialIndex);
  // A mesh without submeshes is drawn whole by material 0. Otherwise material i draws submesh i,
  // and materials beyond the last submesh draw nothing.
  if (mesh->submeshes.empty()) {
    if (d.materialIndex == 0) gpu->DrawAll();
  } else if (d.materialIndex < mesh->subMeshCount()) {
    const SubMesh& sm = mesh->submeshes[static_cast<size_t>(d.materialIndex)];
    // The range is checked against the uploaded index count so that a draw does not read past the
    // buffer: with 36 indices, start 30 and count 6 fits, count 9 does not.
    if (sm.indexStart < 0 || sm.indexCount < 0 || sm.indexStart + sm.indexCount > gpu->indexCount()) return;
    gpu->Draw(sm.indexStart, sm.indexCount);
  } else {
    return;
  }
  ++stats_.drawCalls;
}

void SceneRenderer::DrawSprite(const Draw& d, const View& view) {
  const auto& s = static_cast<const SpriteRenderer&>(*d.renderer);
  SetFrame(*d.program, view, d.model, s.color);
  SetProperties(*d.program, &s, 0);
  quad_.DrawAll();
  ++stats_.drawCalls;
}

void SceneRenderer::DrawLine(const Draw& d, const View& view) {
  const auto& line = static_cast<const LineRenderer&>(*d.renderer);
  const std::vector<Vec3>& pts = line.positions();
  if (pts.size() < 2) return;
  positions_.clear();
  // Points go to world space here, because the ribbon is widened toward the camera in world space;
  // that is why SetFrame gets an identity model.
  for (const Vec3& p : pts) positions_.push_back(d.model.MultiplyPoint3x4(p));
  vertices_.clear();
  indices_.clear();
  const float half = std::max(0.0f, line.width) * 0.5f;
  const size_t n = positions_.size();
  for (size_t i = 0; i < n; ++i) {
    // A ribbon across the line's direction, turned toward the camera.
    Vec3 dir = positions_[std::min(i + 1, n - 1)] - positions_[i > 0 ? i - 1 : 0];
    // The direction runs between the two neighbouring points, or along the single segment at an
    // end, so adjoining segments share one edge at a joint. Its cross product with the way to the
    // camera lies across both, and half the width goes to each side.
    Vec3 side = Cross(dir, view.position - positions_[i]).Normalized() * half;
    GpuMesh::Vertex a, b;
    a.position = positions_[i] - side;
    b.position = positions_[i] + side;
    a.uv = {0, static_cast<float>(i)};
    b.uv = {1, static_cast<float>(i)};
    vertices_.push_back(a);
    vertices_.push_back(b);
    if (i + 1 < n) {
      auto k = static_cast<uint32_t>(i * 2);
      // Point i owns vertices 2i and 2i + 1, so segment 1 joins 2, 3, 5 and 2, 5, 4. Three points
      // make 6 vertices and 12 indices.
      indices_.insert(indices_.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
  }
  streaming_.Upload(vertices_, indices_, true);
  SetFrame(*d.program, view, Mat4::Identity(), line.color);
  SetProperties(*d.program, &line, 0);
  streaming_.DrawAll();
  ++stats_.drawCalls;
}

void SceneRenderer::DrawParticles(const Draw& d, const View& view) {
  const std::vector<Particle>& ps = d.emitter->particles();
  vertices_.clear();
  indices_.clear();
  const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Particle& p : ps) {
    auto base = static_cast<uint32_t>(vertices_.size());
    for (const Vec2& c : corners) {
      GpuMesh::Vertex v;
      // Offsetting along the camera's right and up axes keeps every particle square to the view,
      // already in world space. A size of 2 reaches 1 to each side of its position.
      v.position = p.position + view.right * ((c.x - 0.5f) * p.size) + view.up * ((c.y - 0.5f) * p.size);
      v.uv = c;
      v.color = p.color;
      vertices_.push_back(v);
    }
    // The same winding as the unit sprite, shifted by four vertices per particle: the second uses
    // 4, 7, 6 and 4, 6, 5. All go out in one draw.
    indices_.insert(indices_.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  }
  streaming_.Upload(vertices_, indices_, true);
  SetFrame(*d.program, view, Mat4::Identity(), Color::White());
  SetProperties(*d.program, nullptr, 0);
  streaming_.DrawAll();
  stats_.particles += static_cast<int>(ps.size());
  ++stats_.drawCalls;
}

void SceneRenderer::DrawSky(const View& view) {
  const GpuProgram& p = shaders_.Get("Sky");
  if (shaders_.IsFallback(p)) return;  // no sky beats a magenta one
  vertices_.clear();
  indices_ = {0, 1, 2};
  // One triangle over the whole screen; each corner carries its view ray.
  const Vec2 corners[3] = {{-1, -1}, {3, -1}, {-1, 3}};
  for (const Vec2& c : corners) {
    GpuMesh::Vertex v;
    v.position = {c.x, c.y, 0};
    // Interpolation makes the ray right at the visible edges although the corners lie outside: at
    // x = 1 the sideways part is tanHalfFov times aspect, at 3 it is three times that.
    v.normal = view.forward + view.right * (c.x * view.tanHalfFov * view.aspect) + view.up * (c.y * view.tanHalfFov);
    vertices_.push_back(v);
  }
  streaming_.Upload(vertices_, indices_, true);
  // Bound through Use, not directly, so that bound_ stays true for the draws that follow.
  Use(p);
  SetFrame(p, view, Mat4::Identity(), Color::White());
  streaming_.DrawAll();
  ++stats_.drawCalls;
}

// Gathers all the shadows into one draw, using the blending and the disabled culling that
// RenderCamera has set. Without its shader the shadows are left out, since the fallback would
// paint solid quads.
void SceneRenderer::DrawShadows(const View& view) {
  const std::vector<DrawList::Shadow>& shadows = drawList_.shadows();
  if (shadows.empty()) return;
  const GpuProgram& p = shaders_.Get("BlobShadow");
  if (shaders_.IsFallback(p)) return;
  vertices_.clear();
  indices_.clear();
  const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const DrawList::Shadow& s : shadows) {
    auto base = static_cast<uint32_t>(vertices_.size());
    for (const Vec2& c : corners) {
      GpuMesh::Vertex v;
      // Flat on the ground, a hair above it so the road does not hide it.
      v.position = s.position + Vec3{(c.x - 0.5f) * 2 * s.radius, 0.03f, (c.y - 0.5f) * 2 * s.radius};
      v.uv = c;
      v.color = {0, 0, 0, 0.55f};
      vertices_.push_back(v);
    }
    indices_.insert(indices_.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  }
  streaming_.Upload(vertices_, indices_, true);
  Use(p);
  SetFrame(p, view, Mat4::Identity(), Color::White());
  streaming_.DrawAll();
  stats_.shadows += static_cast<int>(shadows.size());
  ++stats_.drawCalls;
}

}  // namespace hue
