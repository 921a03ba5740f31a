#pragma once
#include <memory>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace hue {

// Draws a mesh asset with the renderer's materials.
class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> mesh;

  const Mesh* drawnMesh() const override { return mesh.get(); }

  static void Reflect(TypeBuilder<MeshRenderer>& t) {
    ReflectRenderer(t);
    t.Field("mesh", &MeshRenderer::mesh);
  }
};

}  // namespace hue
