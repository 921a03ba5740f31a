#pragma once
#include "platform/base/Math.h"
#include "platform/render/ShaderKernel.h"

namespace hue {

class RenderTexture;

// The paint shader, drawn with a surface's mesh laid flat in its UV space.
// "_PrepareUV" 1: marks every covered texel (the UV islands) opaque white.
// "_PrepareUV" 0: the brush. Each texel takes the old paint from "_MainTex" at the same
// texel, mixed toward "_PainterColor" by Weight() of its world distance from
// "_PainterPosition". Paint is kept premultiplied (rgb already scaled by alpha), so the
// mix is "paint over paint" and a surface shows base * (1 - a) + rgb.
class PaintKernel : public ShaderKernel {
 public:
  static constexpr const char* kShaderName = "Paint";

  PaintKernel();

  // How much of the stroke's colour a texel at world distance `distance` takes: full
  // inside hardness * radius, easing to nothing at the radius, scaled by strength.
  static float Weight(float distance, float radius, float hardness, float strength);

  void Begin(const ShaderContext& ctx) override;
  bool Shade(const ShaderContext& ctx, const Fragment& f, Color& out) override;
  bool WorldBounds(Vec3& centre, float& radius) const override;

 private:
  int prepareUVID_, positionID_, hardnessID_, strengthID_, radiusID_, colorID_, textureID_;
  bool prepareUV_ = false;
  Vec3 centre_;
  float radius_ = 0, radius2_ = 0, hardness_ = 0, strength_ = 0;
  Color color_;  // premultiplied
  const RenderTexture* old_ = nullptr;
  bool oldSameSize_ = false;
};

}  // namespace hue
