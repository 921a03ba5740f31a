#include "frontend/gl/MeshCache.h"

#include "platform/render/Mesh.h"
#include "platform/services/Log.h"

namespace hue {

bool MeshCache::Vertices(const Mesh& mesh, const std::vector<Vec3>& positions, std::vector<GpuMesh::Vertex>& out,
                         std::string& error) {
  const size_t n = positions.size();
  if (n != mesh.positions.size()) {
    error = "deformed positions: " + std::to_string(n) + " for " + std::to_string(mesh.positions.size()) + " vertices";
    return false;
  }
  // Normals and UVs may be missing (then defaults), but never half there.
  if (!mesh.normals.empty() && mesh.normals.size() != n) {
    error = "normals: " + std::to_string(mesh.normals.size()) + " for " + std::to_string(n) + " vertices";
    return false;
  }
  if (!mesh.uvs.empty() && mesh.uvs.size() != n) {
    error = "uvs: " + std::to_string(mesh.uvs.size()) + " for " + std::to_string(n) + " vertices";
    return false;
  }
  for (size_t i = 0; i < mesh.indices.size(); ++i)
    if (mesh.indices[i] >= n) {
      error =
          "indices[" + std::to_string(i) + "]: vertex " + std::to_string(mesh.indices[i]) + " of " + std::to_string(n);
      return false;
    }
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    out[i] = {};
    out[i].position = positions[i];
    if (!mesh.normals.empty()) out[i].normal = mesh.normals[i];
    if (!mesh.uvs.empty()) out[i].uv = mesh.uvs[i];
  }
  return true;
}

const GpuMesh* MeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh) return nullptr;
  Entry& e = entries_[mesh.get()];
  bool same = !e.mesh.expired() && e.mesh.lock() == mesh;
  if (same && e.version == mesh->version()) return e.gpu.get();
  e.mesh = mesh;
  e.version = mesh->version();
  std::string error;
  if (!Vertices(*mesh, mesh->positions, scratch_, error)) {
    e.gpu.reset();
    log_.Error("mesh \"" + mesh->name + "\" not drawn: " + error);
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
  std::string error;
  if (!Vertices(mesh, positions, scratch_, error)) return nullptr;
  if (!d.gpu) d.gpu = std::make_unique<GpuMesh>(gl_);
  d.gpu->Upload(scratch_, mesh.indices, true);
  return d.gpu.get();
}

void MeshCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.mesh.expired() ? entries_.erase(it) : std::next(it);
  for (auto it = deformed_.begin(); it != deformed_.end();) {
    if (!it->second.used) {
      it = deformed_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace hue
