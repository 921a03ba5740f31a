/*
 * Edits and reads the point list behind a bounds check, so a bad index never reaches the vector;
 * growing keeps the points already set.
 */
#include "platform/render/LineRenderer.h"

namespace hue {

void LineRenderer::SetPositionCount(int count) { positions_.resize(count > 0 ? static_cast<size_t>(count) : 0); }

void LineRenderer::SetPosition(int index, Vec3 p) {
  if (index < 0 || index >= positionCount()) return;
  positions_[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return {};
  return positions_[static_cast<size_t>(index)];
}

}  // namespace hue
