#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"
#include "platform/render/Mesh.h"

namespace hue {

// Primitive meshes from a few parameters, centred on the origin, y up. Their UV layouts
// keep every face inside [0, 1] with no two faces overlapping, so paint drawn in UV space
// lands on one place of the surface only: planes, spheres and capsules are one island
// over the whole square; boxes lay their six faces out in a 3 x 2 grid of cells
// (+x, -x, +y in the bottom row, -y, +z, -z above); cylinders put the side in the
// bottom half and the caps side by side above it. Islands keep a gap of 2 * kIslandInset
// between them, so paint pushed past an island's edge does not reach the next.
class MeshBuilder {
 public:
  static constexpr float kIslandInset = 1.0f / 128.0f;

  static Mesh Box(Vec3 size);
  // In the xz plane facing +y; u runs along +x, v along +z.
  static Mesh Plane(Vec2 size, int segmentsX = 1, int segmentsZ = 1);
  static Mesh Sphere(float radius, int segments = 24, int rings = 12);
  // Axis along y; `height` is the full height.
  static Mesh Cylinder(float radius, float height, int segments = 24);
  // Axis along y, the point at the top; `height` is the full height. The side fills the
  // bottom half of the UV square, the base the left half above it.
  static Mesh Cone(float radius, float height, int segments = 24);
  // Axis along y; `height` is the full height including the caps (at least 2 * radius);
  // `rings` per cap.
  static Mesh Capsule(float radius, float height, int segments = 24, int rings = 8);

  // A part of a composite: its own mesh placed by its own transform, drawn with
  // material index `submesh`.
  struct Part {
    Mesh mesh;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    int submesh = 0;
  };
  // One mesh of all parts; each part's UV square is shrunk into its own cell of a grid
  // (parts in order, left to right, bottom to top). `vertexPart`, when given, receives
  // the part index of every vertex.
  static Mesh Combine(const std::vector<Part>& parts, std::vector<int>* vertexPart = nullptr);
};

// Reads a mesh asset:
//   {"shape": "box", "size": [1, 2, 1]}
//   {"shape": "plane", "size": [4, 20], "segments": [1, 10]}
//   {"shape": "sphere", "radius": 0.5, "segments": 24, "rings": 12}
//   {"shape": "cylinder", "radius": 0.5, "height": 2, "segments": 24}
//   {"shape": "cone", "radius": 0.5, "height": 2, "segments": 24}
//   {"shape": "capsule", "radius": 0.5, "height": 2, "segments": 24, "rings": 8}
//   {"shape": "composite", "parts": [{"shape": "box", ..., "position": [0, 1, 0],
//     "rotation": [0, 45, 0], "scale": [1, 1, 1], "submesh": 1}, ...]}
// Any of them may add "name" and "blendShapes": [{"name": "Pressed", "offset": [0, -0.1, 0],
// "scale": [1, 0.5, 1], "parts": [0]}]: at full weight the vertices (of the listed parts of a
// composite, else all) are scaled about their part's position and then moved by the offset.
// Errors name `file`, the path and the field (content/ContentReader.h).
Result<std::shared_ptr<Mesh>> MeshFromJson(const Json& j, const std::string& file);

}  // namespace hue
