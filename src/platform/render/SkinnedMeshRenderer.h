#pragma once
#include <memory>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace hue {

// A mesh whose shape is blended from its blend shapes by weights of 0 to 100.
class SkinnedMeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> mesh;

  // Indices without a blend shape on the mesh are ignored (and read as 0).
  void SetBlendShapeWeight(int index, float weight);
  float GetBlendShapeWeight(int index) const;
  const std::vector<float>& blendShapeWeights() const { return weights_; }

  const Mesh* drawnMesh() const override { return mesh.get(); }
  void GetDrawnPositions(std::vector<Vec3>& out) const override;

  static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
    ReflectRenderer(t);
    t.Field("mesh", &SkinnedMeshRenderer::mesh).Field("blendShapeWeights", &SkinnedMeshRenderer::weights_);
  }

 private:
  std::vector<float> weights_;
};

}  // namespace hue
