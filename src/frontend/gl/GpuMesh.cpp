/*
 * Records the vertex layout and both buffers in a vertex array once, at construction, so that
 * later uploads and draws need little more than to bind it. Upload replaces both buffers and
 * remembers the index count that DrawAll uses. Each method leaves no vertex array bound, so an
 * index buffer bound elsewhere cannot replace this mesh's own.
 */
#include "frontend/gl/GpuMesh.h"

#include <cstddef>

namespace hue {

GpuMesh::GpuMesh(const GlApi& gl) : gl_(gl) {
  gl_.GenVertexArrays(1, &vao_);
  gl_.GenBuffers(1, &vbo_);
  gl_.GenBuffers(1, &ibo_);
  gl_.BindVertexArray(vao_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLsizei stride = sizeof(Vertex);
  auto attrib = [&](GLuint loc, GLint n, size_t offset) {
    gl_.EnableVertexAttribArray(loc);
    gl_.VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  };
  attrib(kPosition, 3, offsetof(Vertex, position));
  attrib(kNormal, 3, offsetof(Vertex, normal));
  attrib(kUv, 2, offsetof(Vertex, uv));
  attrib(kColor, 4, offsetof(Vertex, color));
  gl_.BindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  gl_.DeleteVertexArrays(1, &vao_);
  gl_.DeleteBuffers(1, &vbo_);
  gl_.DeleteBuffers(1, &ibo_);
}

void GpuMesh::Upload(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices, bool streaming) {
  GLenum usage = streaming ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  gl_.BindVertexArray(vao_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), usage);
  // The index buffer needs no bind of its own: its binding is part of the vertex array, while
  // GL_ARRAY_BUFFER's is not.
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 usage);
  gl_.BindVertexArray(0);
  indexCount_ = static_cast<int>(indices.size());
}

void GpuMesh::Draw(int indexStart, int indexCount) const {
  if (indexCount <= 0) return;
  gl_.BindVertexArray(vao_);
  // With a bound index buffer the last argument is an offset in bytes: indexStart 6 gives 24.
  gl_.DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(indexStart) * sizeof(uint32_t)));
  gl_.BindVertexArray(0);
}

}  // namespace hue
