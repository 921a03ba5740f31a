/*
 * Keeps a GPU copy of each mesh and uploads again only when the mesh's version changes, while
 * deformed meshes are uploaded on every request under the caller's key. Both paths check and
 * interleave the data through Vertices into one shared scratch buffer, which Upload consumes
 * before the next use. Sweep drops what is no longer needed, so returned pointers must not be kept
 * across it.
 */
#include "frontend/gl/MeshCache.h"

#include "platform/render/Mesh.h"
#include "platform/services/Log.h"

namespace hue {

Status MeshCache::Vertices(const Mesh& mesh, const std::vector<Vec3>& positions, std::vector<GpuMesh::Vertex>& out) {
  const size_t n = positions.size();
  if (n != mesh.positions.size())
    return Error{"deformed positions: " + std::to_string(n) + " for " + std::to_string(mesh.positions.size()) +
                 " vertices"};
  // Normals and UVs may be missing (then defaults), but never half there.
  if (!mesh.normals.empty() && mesh.normals.size() != n)
    return Error{"normals: " + std::to_string(mesh.normals.size()) + " for " + std::to_string(n) + " vertices"};
  if (!mesh.uvs.empty() && mesh.uvs.size() != n)
    return Error{"uvs: " + std::to_string(mesh.uvs.size()) + " for " + std::to_string(n) + " vertices"};
  // An index past the end would make the GPU read outside the vertex buffer.
  for (size_t i = 0; i < mesh.indices.size(); ++i)
    if (mesh.indices[i] >= n)
      return Error{"indices[" + std::to_string(i) + "]: vertex " + std::to_string(mesh.indices[i]) + " of " +
                   std::to_string(n)};
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // `out` is reused between meshes, so the reset keeps an earlier mesh's normals and UVs from
    // showing through.
    out[i] = {};
    out[i].position = positions[i];
    if (!mesh.normals.empty()) out[i].normal = mesh.normals[i];
    if (!mesh.uvs.empty()) out[i].uv = mesh.uvs[i];
  }
  return {};
}

const GpuMesh* MeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh) return nullptr;
  Entry& e = entries_[mesh.get()];
  // The key is a bare address, which a new mesh may get after an old one dies; the weak pointer
  // tells them apart.
  bool same = !e.mesh.expired() && e.mesh.lock() == mesh;
  if (same && e.version == mesh->version()) return e.gpu.get();
  e.mesh = mesh;
  e.version = mesh->version();
  // The version is already stored, so a bad mesh is logged once and then yields null until it
  // changes.
  if (Status built = Vertices(*mesh, mesh->positions, scratch_); !built) {
    e.gpu.reset();
    log_.Error("mesh \"" + mesh->name + "\" not drawn: " + built.error().message);
    return nullptr;
  }
  if (!e.gpu) e.gpu = std::make_unique<GpuMesh>(gl_);
  e.gpu->Upload(scratch_, mesh->indices, false);
  ++uploads_;
  return e.gpu.get();
}

const GpuMesh* MeshCache::GetDeformed(const void* key, const Mesh& mesh, const std::vector<Vec3>& positions) {
  Deformed& d = deformed_[key];
  d.used = true;
  if (!Vertices(mesh, positions, scratch_)) return nullptr;
  if (!d.gpu) d.gpu = std::make_unique<GpuMesh>(gl_);
  d.gpu->Upload(scratch_, mesh.indices, true);
  return d.gpu.get();
}

void MeshCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.mesh.expired() ? entries_.erase(it) : std::next(it);
  for (auto it = deformed_.begin(); it != deformed_.end();) {
    // An entry survives only if GetDeformed asked for it since the last Sweep.
    if (!it->second.used) {
      it = deformed_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace hue
