#pragma once
// What a camera draws this frame, gathered without touching GL: the renderers and
// particles on its layers, each with its world matrix and program, opaque ones in scene
// order and transparent ones from far to near. World matrices are composed once per
// object per frame (a parent's is reused by all its children), however many cameras,
// materials or children ask for them. It also gathers the blob shadows: a renderer whose
// material sets "_BlobShadow" (the disc's radius) casts one soft disc under its parent's
// origin, where a figure's feet are, however many of the figure's parts carry it.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Mat4.h"

namespace hue {

class GpuProgram;
class ParticleEmitter;
class Renderer;
class Transform;
class World;

class DrawList {
 public:
  struct Program {
    const GpuProgram* program = nullptr;
    bool transparent = false;
  };
  // Where programs come from: the window's shader library, or a stand-in without GL.
  class Programs {
   public:
    virtual ~Programs() = default;
    virtual Program Get(const std::string& shaderName) = 0;
    virtual Program Fallback() = 0;  // for a mesh with no material
  };

  enum class Kind { Mesh, Sprite, Line, Particles };
  struct Item {
    Kind kind = Kind::Mesh;
    const Renderer* renderer = nullptr;
    const ParticleEmitter* emitter = nullptr;
    const GpuProgram* program = nullptr;
    int materialIndex = 0;
    float distance = 0;  // from the camera, for the transparent queue
    Mat4 model;          // to world space (a sprite's includes its size)
  };

  // Forgets last frame's matrices; call once per frame, before the first camera.
  void BeginFrame();
  // Gathers what a camera with culling `mask` at `viewPosition` draws.
  void Build(World& world, uint32_t mask, Vec3 viewPosition, Programs& programs);

  const std::vector<Item>& opaque() const { return opaque_; }
  const std::vector<Item>& transparent() const { return transparent_; }  // far to near

  struct Shadow {
    Vec3 position;  // on the ground, under the caster's feet
    float radius = 0;
  };
  const std::vector<Shadow>& shadows() const { return shadows_; }

  // The drawn world matrix of `t` this frame (its drawn pose included), composed once.
  const Mat4& WorldMatrix(const Transform& t);

 private:
  std::vector<Item> opaque_, transparent_;
  std::vector<Shadow> shadows_;
  std::unordered_set<const Transform*> shadowOwners_;
  std::unordered_map<const Transform*, Mat4> matrices_;
};

}  // namespace hue
