#pragma once
// What a camera draws this frame, gathered without touching GL: the renderers and
// particles on its layers, each with its world matrix and program, opaque ones in scene
// order and transparent ones from far to near. World matrices are composed once per
// object per frame (a parent's is reused by all its children), however many cameras,
// materials or children ask for them. It also gathers the blob shadows: a renderer whose
// material sets "_BlobShadow" (the disc's radius) casts one soft disc under its parent's
// origin, where a figure's feet are, however many of the figure's parts carry it.
// A figure's pose (its animator's state, cross-fade and limb swings) is evaluated once
// per frame, and a frame allocates nothing once the lists have grown to the scene.
// With the camera's view-projection, renderers wholly outside its view are left out
// before their pose is asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/base/Mat4.h"

namespace hue {

class Animator;
class GpuProgram;
class LineRenderer;
class Material;
class ParticleEmitter;
class Renderer;
class SceneObject;
class SpriteRenderer;
class Transform;
class World;

// A table from a pointer to a value for one frame: a new frame forgets every entry at
// once by its stamp, and the slots stay, so it allocates only while it grows.
template <class K, class V>
class FrameTable {
 public:
  void Clear() {
    size_ = 0;
    if (++stamp_ == 0) {  // wrapped: old stamps could read as this frame's
      for (Slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }
  V* Find(K key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  // Adds `key`, which must not be in the table; the reference holds until the next Put.
  V& Put(K key, const V& value) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    ++size_;
    for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.stamp == stamp_) continue;
      s.stamp = stamp_;
      s.key = key;
      s.value = value;
      return s.value;
    }
  }
  size_t size() const { return size_; }

 private:
  struct Slot {
    K key{};
    uint32_t stamp = 0;
    V value{};
  };
  size_t Home(K key) const {
    uint64_t h = reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 20) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 256 : old.size() * 2);
    const uint32_t live = stamp_;
    stamp_ = 1;
    size_ = 0;
    for (Slot& s : old)
      if (s.stamp == live) Put(s.key, s.value);
  }
  std::vector<Slot> slots_;
  uint32_t stamp_ = 1;
  size_t size_ = 0;
};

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
    float distance = 0;  // from the camera, for the transparent queue (0 in the opaque one)
    Mat4 model;          // to world space (a sprite's includes its size)
  };

  // Forgets last frame's matrices; call once per frame, before the first camera.
  void BeginFrame();
  // Gathers what a camera with culling `mask` at `viewPosition` draws; with its
  // `viewProjection`, only what may lie inside its view.
  void Build(World& world, uint32_t mask, Vec3 viewPosition, Programs& programs, const Mat4* viewProjection = nullptr);

  const std::vector<Item>& opaque() const { return opaque_; }
  const std::vector<Item>& transparent() const { return transparent_; }  // far to near

  struct Shadow {
    Vec3 position;  // on the ground, under the caster's feet
    float radius = 0;
  };
  const std::vector<Shadow>& shadows() const { return shadows_; }

  // The drawn world matrix of `t` this frame (its drawn pose included), composed once:
  // the same as its parent's drawn matrix times ProceduralPose::DrawnLocalMatrix(t).
  Mat4 WorldMatrix(const Transform& t);

  // Renderers left out by the view in the last Build, for tests and measurements.
  int culled() const { return culled_; }
  // Figures whose pose was evaluated this frame.
  size_t posedFigures() const { return posed_; }

 private:
  // What an object's animator shows this frame, evaluated on first use.
  struct Figure {
    const Animator* animator = nullptr;  // active and enabled, with a controller; else null
    bool posed = false;
    bool limbsDone = false;
    Mat4 pose;
    Quat limbs[5];
  };
  static constexpr int kLimbRoles = 5;
  static_assert(static_cast<int>(LimbRole::Head) + 1 == kLimbRoles);
  // Fills figures_ from the world's animators, once per frame.
  void FindFigures(World& world);
  static constexpr uint32_t kNoNode = ~0u;
  // The node of `t` in nodes_, made (with nothing remembered) on first sight. `hint` is
  // where it was last time, and is set to where it is.
  uint32_t NodeOf(const Transform& t, uint32_t& hint);
  // The node of `t` with its drawn world matrix of this frame.
  uint32_t WorldNode(const Transform& t, uint32_t& hint);
  // The figure an object's node stands for this frame, when it shows a pose; else null.
  Figure* FigureAt(uint32_t node);
  bool OutsideView(const Renderer& r) const;
  // What the Build has learnt of a material: its program and its blob shadow.
  struct MaterialInfo {
    Program program;
    float shadow = 0;
    bool programKnown = false, shadowKnown = false;
  };
  MaterialInfo& InfoOf(const Material& m);
  Program ProgramOf(const Material& m, Programs& programs);

  std::vector<Item> opaque_, transparent_;
  std::vector<Shadow> shadows_;
  const Transform* lastShadowOwner_ = nullptr;
  uint32_t builds_ = 0;  // Builds so far: a node's shadowBuild says its object's shadow is cast
  FrameTable<const Material*, MaterialInfo> materials_;
  const Material* lastMaterial_ = nullptr;
  MaterialInfo* lastInfo_ = nullptr;
  // A transform's drawn world matrix of the frame `frame`, and the figure its object is
  // in the frame `figureFrame`. Nodes lie side by side in the order they are first
  // drawn, so a frame walks them nearly in a row; two cache lines each. (Frame stamps
  // are the frame count's low bits: every node is let go within 600 frames.)
  struct alignas(64) Node {
    Mat4 world;
    const Transform* key = nullptr;
    // The limb of `limbOf`'s figure this part was found to be, by its name.
    const AnimatorController* limbOf = nullptr;
    int limb = -1;
    uint32_t parent = kNoNode;  // the parent's node, when last drawn
    uint32_t frame = 0;
    uint32_t figureFrame = 0;
    int figure = -1;           // into figures_, in the frame figureFrame
    uint32_t shadowBuild = 0;  // the Build its object's blob shadow was cast in
  };
  FrameTable<const Transform*, uint32_t> nodeOf_;  // into nodes_
  std::vector<Node> nodes_;
  uint32_t frames_ = 1;
  std::vector<Figure> figures_;  // the first figureCount_ are this frame's
  size_t figureCount_ = 0;
  bool figuresFound_ = false;
  FrameTable<const Renderer*, char> flat_;  // sprites ('s') and lines ('l')
  std::vector<Animator*> animators_;
  // Where the node of each renderer's and animator's transform was last frame: the
  // lists keep their order from frame to frame, so a table look-up is seldom needed.
  std::vector<uint32_t> rendererNodes_, animatorNodes_;
  std::vector<SpriteRenderer*> sprites_;
  std::vector<LineRenderer*> lines_;
  std::vector<ParticleEmitter*> emitters_;
  Vec4 planes_[6];
  bool cull_ = false;
  int culled_ = 0;
  size_t posed_ = 0;
};

}  // namespace hue
