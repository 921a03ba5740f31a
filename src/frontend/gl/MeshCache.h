#pragma once
// GPU mirrors of mesh assets: uploaded on first use and again after Mesh::MarkChanged.
// A mirror goes with its mesh (Sweep), so a new mesh at a freed address is never
// mistaken for an old one.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/gl/GpuMesh.h"

namespace hue {

class Log;
class Mesh;

class MeshCache {
 public:
  MeshCache(const GlApi& gl, Log& log) : gl_(gl), log_(log) {}

  // The mirror of the mesh as it is now; null for a mesh whose data is inconsistent
  // (said once in the log).
  const GpuMesh* Get(const std::shared_ptr<const Mesh>& mesh);
  // A mirror of the mesh with other positions (blend shapes applied), owned by `key`
  // (the renderer) and refreshed on every call.
  const GpuMesh* GetDeformed(const void* key, const Mesh& mesh, const std::vector<Vec3>& positions);
  // Drops mirrors whose mesh is gone and deformed mirrors not used since the last Sweep.
  void Sweep();

  int uploads() const { return uploads_; }
  size_t size() const { return entries_.size() + deformed_.size(); }

  // Vertices of a mesh with the given positions into `out`; the error says why when the
  // data is inconsistent.
  static Status Vertices(const Mesh& mesh, const std::vector<Vec3>& positions, std::vector<GpuMesh::Vertex>& out);

 private:
  struct Entry {
    std::weak_ptr<const Mesh> mesh;
    uint64_t version = 0;
    std::unique_ptr<GpuMesh> gpu;  // null while the data is bad
  };
  struct Deformed {
    std::unique_ptr<GpuMesh> gpu;
    bool used = true;
  };
  const GlApi& gl_;
  Log& log_;
  std::map<const Mesh*, Entry> entries_;
  std::map<const void*, Deformed> deformed_;
  std::vector<GpuMesh::Vertex> scratch_;
  int uploads_ = 0;
};

}  // namespace hue
