/*
 * Stores blend shape weights and leaves the blending to the mesh; weights not yet stored read as
 * 0.
 */
#include "platform/render/SkinnedMeshRenderer.h"

namespace hue {

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (!mesh || index < 0 || index >= mesh->blendShapeCount()) return;
  // The list may be shorter than the mesh's shape count, so it grows to cover them all at once,
  // with new weights at 0.
  if (static_cast<size_t>(index) >= weights_.size())
    weights_.resize(static_cast<size_t>(mesh->blendShapeCount()), 0.0f);
  weights_[static_cast<size_t>(index)] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (!mesh || index < 0 || index >= mesh->blendShapeCount() || static_cast<size_t>(index) >= weights_.size()) return 0;
  return weights_[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::GetDrawnPositions(std::vector<Vec3>& out) const {
  if (!mesh) {
    out.clear();
    return;
  }
  mesh->ApplyBlendShapes(weights_, out);
}

}  // namespace hue
