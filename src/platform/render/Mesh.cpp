/*
 * Keeps a mesh's derived data in step with its public arrays and checks that those arrays agree.
 * Nothing here notices an edit by itself: bounds and version change only in MarkChanged, which
 * RecalculateNormals does not call. Validate stops at the first problem it finds, while
 * ApplyBlendShapes writes to the caller's vector and leaves the mesh as it was.
 */
#include "platform/render/Mesh.h"

namespace hue {

int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (size_t i = 0; i < blendShapes.size(); ++i)
    if (blendShapes[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

void Mesh::MarkChanged() {
  if (positions.empty()) {
    bounds_ = {};
  } else {
    // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
    // it.
    bounds_.min = bounds_.max = positions[0];
    for (const Vec3& p : positions) {
      bounds_.min = Min(bounds_.min, p);
      bounds_.max = Max(bounds_.max, p);
    }
  }
  ++version_;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3{});
  // An incomplete triangle at the end of the list is ignored.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    Vec3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);  // area-weighted
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) n = n.Normalized();
}

Status Mesh::Validate() const {
  const size_t n = positions.size();
  if (normals.size() != n)
    return Error{"normals: " + std::to_string(normals.size()) + " for " + std::to_string(n) + " vertices"};
  if (uvs.size() != n) return Error{"uvs: " + std::to_string(uvs.size()) + " for " + std::to_string(n) + " vertices"};
  if (indices.size() % 3 != 0) return Error{"indices: " + std::to_string(indices.size()) + " is not a multiple of 3"};
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= n)
      return Error{"indices[" + std::to_string(i) + "]: vertex " + std::to_string(indices[i]) + " of " +
                   std::to_string(n)};
  for (size_t s = 0; s < submeshes.size(); ++s) {
    const SubMesh& sm = submeshes[s];
    // The negative tests come first because the casts below would turn a negative into a huge
    // number. Adding as size_t also avoids int overflow.
    if (sm.indexStart < 0 || sm.indexCount < 0 || sm.indexStart % 3 != 0 || sm.indexCount % 3 != 0 ||
        static_cast<size_t>(sm.indexStart) + static_cast<size_t>(sm.indexCount) > indices.size())
      return Error{"submeshes[" + std::to_string(s) + "]: bad index range"};
  }
  for (size_t b = 0; b < blendShapes.size(); ++b)
    if (blendShapes[b].deltas.size() != n)
      return Error{"blendShapes[" + std::to_string(b) + "]: " + std::to_string(blendShapes[b].deltas.size()) +
                   " deltas for " + std::to_string(n) + " vertices"};
  return {};
}

void Mesh::ApplyBlendShapes(const std::vector<float>& weights, std::vector<Vec3>& out) const {
  out.assign(positions.begin(), positions.end());
  const size_t shapes = std::min(weights.size(), blendShapes.size());
  for (size_t s = 0; s < shapes; ++s) {
    // Weights are percentages: 50 adds half of each delta. They are not clamped, so 150 overshoots
    // the shape.
    const float w = weights[s] * 0.01f;
    if (w == 0.0f) continue;
    const std::vector<Vec3>& d = blendShapes[s].deltas;
    // Tolerates a shape with too few or too many deltas, as the mesh may not have been validated.
    const size_t count = std::min(d.size(), out.size());
    for (size_t i = 0; i < count; ++i) out[i] += d[i] * w;
  }
}

}  // namespace hue
