#pragma once
// The geometry of one canvas, ready for any backend: coloured, textured triangles in
// batches that share a texture. Screen-space canvases give positions in pixels (z 0),
// world-space ones world points.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/UIRect.h"

namespace hue {

struct UiVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

struct UiBatch {
  std::shared_ptr<RenderTexture> texture;  // null: plain colour
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;

  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  // What follows draws with this texture; consecutive shapes with one texture share a batch.
  void SetTexture(const std::shared_ptr<RenderTexture>& texture) {
    if (!batches.empty() && batches.back().texture == texture) return;
    if (!batches.empty() && batches.back().indexCount == 0) {
      batches.back().texture = texture;
      return;
    }
    batches.push_back({texture, static_cast<uint32_t>(indices.size()), 0});
  }
  uint32_t AddVertex(Vec2 p, Vec2 uv, Color c) {
    vertices.push_back({{p.x, p.y, 0}, uv, c});
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    if (batches.empty()) SetTexture(nullptr);
    indices.insert(indices.end(), {a, b, c});
    batches.back().indexCount += 3;
  }
  void AddQuad(const Rect& r, const Rect& uv, Color c) {
    uint32_t a = AddVertex(r.min(), uv.min(), c);
    uint32_t b = AddVertex({r.xMax(), r.y}, {uv.xMax(), uv.y}, c);
    uint32_t d = AddVertex(r.max(), uv.max(), c);
    uint32_t e = AddVertex({r.x, r.yMax()}, {uv.x, uv.yMax()}, c);
    AddTriangle(a, b, d);
    AddTriangle(a, d, e);
  }
};

}  // namespace hue
