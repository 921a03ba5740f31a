#pragma once
#include <vector>

#include "platform/render/Renderer.h"

namespace hue {

// A polyline of `positionCount` points, in world space unless useWorldSpace is off
// (then in the object's local space).
class LineRenderer : public Renderer {
 public:
  float width = 0.1f;
  Color color = Color::White();
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // New points start at the origin; negative counts give none.
  void SetPositionCount(int count);
  // Indices outside 0..positionCount-1 are ignored (and read as the origin).
  void SetPosition(int index, Vec3 p);
  Vec3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vec3>& points) { positions_ = points; }
  const std::vector<Vec3>& positions() const { return positions_; }

  static void Reflect(TypeBuilder<LineRenderer>& t) {
    ReflectRenderer(t);
    t.Field("width", &LineRenderer::width)
        .Field("color", &LineRenderer::color)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("positions", &LineRenderer::positions_)
        .Property("positionCount", &LineRenderer::SetPositionCount);
  }

 private:
  std::vector<Vec3> positions_;
};

}  // namespace hue
