#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"
#include "platform/core/Statics.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Material.h"
#include "platform/render/PaintDevice.h"
#include "platform/render/Shader.h"

namespace hue {

class Paintable;

// The splash a bursting figure or a spilled bucket leaves on the road.
struct SplashBrush {
  static constexpr float kRadius = 1, kHardness = 0.1f, kStrength = 0.9f;
  // A fallen figure's splat is crisp-edged paint, not a soft pool.
  static constexpr float kSplatHardness = 0.85f;
};

// The scene's one painting service. A brush stroke draws the surface's own mesh flat
// in its UV space into the surface's mask with the paint shader, copies the mask into
// the support texture and copies it again through the island-extension shader into the
// texture the surface shows. The manager owns the two materials, one reused command
// buffer and the paint device that runs it.
class PaintManager : public Component {
 public:
  // The paint shader (brush and UV-island passes) and the island-extension shader;
  // templates may name others, these are the game's own kernels.
  std::shared_ptr<Shader> texturePaint = std::make_shared<Shader>("Paint");
  std::shared_ptr<Shader> extendIslands = std::make_shared<Shader>("ExtendIslands");

  int prepareUVID, positionID, hardnessID, strengthID, radiusID, colorID, textureID, uvOffsetID, uvIslandsID, splatID;

  std::shared_ptr<Material> paintMaterial;
  std::shared_ptr<Material> extendMaterial;
  bool Initialized = false;
  CommandBuffer command;

  static inline StaticHandle<PaintManager> instance;
  static constexpr size_t kReservedPaintBytes = size_t{16} << 20;

  PaintManager();

  // Marks the surface's UV islands in its island texture; the other three start empty.
  // Surfaces of one mesh share one island map (made by the first, read by all): it is
  // never painted into, and the manager keeps it while the scene lasts, so a level start
  // that refreshes every road rasterizes none again.
  void initTextures(Paintable* paintable);
  // One brush stroke at world position `pos`; `color` none paints opaque red. A missing
  // surface (or one whose textures are released) takes no paint.
  void paint(Paintable* paintable, Vec3 pos, float radius, float hardness, float strength,
             std::optional<Color> color = std::nullopt);
  // A splat of thrown paint at `pos`: a blot with a wavy rim within `radius` and droplets
  // around it, laid out from `seed` in (0, 1] (the same seed, the same splat).
  void splat(Paintable* paintable, Vec3 pos, float radius, float hardness, float strength, Color color, float seed);
  // Starts the road refresh sequence.
  void Restart();
  // Waits 0.2 s, then gives every active surface a fresh, empty texture set.
  Sequence RefreshRoads();

  // Where the game's kernels run; they are registered on it once, at construction.
  PaintDevice& device() { return device_; }
  // The regions of texels the last stroke's brush could change, and those its
  // extension pass could change (the brush's grown by the reach): one region per
  // cluster of touched UV islands. For tests and measurements.
  const std::vector<RectInt>& lastBrushRects() const { return brushRects_; }
  const std::vector<RectInt>& lastExtendRects() const { return extendRects_; }

  void Awake() override;

  static void Reflect(TypeBuilder<PaintManager>& t);

 private:
  // Fills brushRects_ with regions that hold every texel of the renderer's submesh 0
  // whose world position can lie within `radius` of `centre`; none when no texel can.
  void StrokeRects(const Renderer& r, Vec3 centre, float radius, int width, int height);
  // One stroke of the paint shader; `splatSeed` 0 is the round brush.
  void Stroke(Paintable* paintable, Vec3 pos, float radius, float hardness, float strength, Color color,
              float splatSeed);

  // The island map of the surface's mesh at this size when one is already made, with
  // `key` set to the mesh's key (0 when the map cannot be shared).
  std::shared_ptr<RenderTexture> CachedIslands(const Renderer& r, int width, int height, uint64_t& key);

  struct IslandMap {
    uint64_t key;
    int width, height;
    std::vector<Vec2> uvs;  // what the map was made from, compared in full on a hit
    std::vector<uint32_t> indices;
    std::shared_ptr<RenderTexture> texture;
  };
  PaintDevice device_;
  ShaderKernel* paintKernel_ = nullptr;
  std::vector<IslandMap> islands_;
  std::vector<Vec3> local_, world_;  // reused by StrokeRects
  std::vector<RectInt> brushRects_, extendRects_;
};

}  // namespace hue
