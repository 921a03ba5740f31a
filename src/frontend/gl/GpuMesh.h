#pragma once
// Triangles on the GPU: one interleaved vertex buffer (position, normal, uv, colour)
// and one index buffer behind a vertex array.
#include <cstdint>
#include <vector>

#include "frontend/gl/GlApi.h"
#include "platform/base/Math.h"

namespace hue {

class GpuMesh {
 public:
  // Attribute locations every shader uses.
  enum Attribute : GLuint { kPosition = 0, kNormal = 1, kUv = 2, kColor = 3 };

  struct Vertex {
    Vec3 position;
    Vec3 normal{0, 1, 0};
    Vec2 uv;
    Color color = Color::White();
  };

  explicit GpuMesh(const GlApi& gl);
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  // Replaces the contents; `streaming` for data rewritten every frame.
  void Upload(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices, bool streaming);
  // Triangles from the index range.
  void Draw(int indexStart, int indexCount) const;
  void DrawAll() const { Draw(0, indexCount_); }
  int indexCount() const { return indexCount_; }

 private:
  const GlApi& gl_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  int indexCount_ = 0;
};

}  // namespace hue
