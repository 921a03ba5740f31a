#pragma once
#include <vector>

#include "platform/render/ShaderKernel.h"

namespace hue {

class RenderTexture;

// The island-extension shader, the material of a full-texture copy of a surface's
// paint. Texels inside the UV islands marked in "_UVIslands" (alpha at least one half)
// pass the paint through; a texel outside takes the paint of the nearest island texel
// within the reach, so filtered sampling along UV seams shows no unpainted rim. The
// reach is "_OffsetUV" texels, rounded up; it stays well inside the gutter the mesh
// builder leaves between islands, so paint never crosses into a neighbouring island.
class ExtendIslandsKernel : public ShaderKernel {
 public:
  static constexpr const char* kShaderName = "ExtendIslands";
  static constexpr int kMaxReach = 16;

  ExtendIslandsKernel();

  // The reach in texels for an "_OffsetUV" value: 0 (no extension) to kMaxReach.
  static int Reach(float offsetUV);

  void Begin(const ShaderContext& ctx) override;
  bool Shade(const ShaderContext& ctx, const Fragment& f, Color& out) override;

 private:
  struct Offset {
    int dx, dy;
  };
  int offsetID_, islandsID_;
  const RenderTexture* islands_ = nullptr;
  int reach_ = -1;
  std::vector<Offset> offsets_;  // nearest first; rebuilt only when the reach changes
};

}  // namespace hue
