#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

// A range of the index list drawn with one material (material index = submesh index).
struct SubMesh {
  int indexStart = 0;
  int indexCount = 0;
};

// Per-vertex position offsets, one per vertex, applied in proportion to the weight
// (0 to 100) a skinned renderer gives the shape.
struct BlendShape {
  std::string name;
  std::vector<Vec3> deltas;
};

struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

// Triangle geometry in the object's local space. Triangles wind so that
// Cross(b - a, c - a) points out of the surface (clockwise seen from outside in the
// game's left-handed axes). UV (0, 0) is the bottom-left corner of a texture.
class Mesh {
 public:
  static constexpr const char* kAssetKind = "mesh";

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> submeshes;
  std::vector<BlendShape> blendShapes;

  int vertexCount() const { return static_cast<int>(positions.size()); }
  int subMeshCount() const { return static_cast<int>(submeshes.size()); }
  int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
  // -1 when the mesh has no shape of that name.
  int GetBlendShapeIndex(std::string_view shapeName) const;

  // Call after changing the data: refreshes the bounds and tells mirrors to re-upload.
  void MarkChanged();
  const Bounds& bounds() const { return bounds_; }
  uint64_t version() const { return version_; }
  // Smooth normals from the triangles, for meshes built without them.
  void RecalculateNormals();

  // Fails, saying what is wrong, when the data is inconsistent (attribute counts,
  // index ranges, submesh ranges, blend shape sizes).
  Status Validate() const;

  // Local positions with the blend shapes applied; `weights` holds one weight per
  // shape (0..100), missing ones count as 0. `out` is resized, so it can be reused.
  void ApplyBlendShapes(const std::vector<float>& weights, std::vector<Vec3>& out) const;

 private:
  Bounds bounds_;
  uint64_t version_ = 0;
};

}  // namespace hue
