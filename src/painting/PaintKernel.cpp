/*
 * Shades a texel in one of two modes picked by a material flag: a plain white mark, or the old
 * paint mixed toward the brush colour. Begin has to run before Shade and WorldBounds, since it
 * caches the draw's settings in the members both read.
 */
#include "painting/PaintKernel.h"

#include <cmath>

#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"

namespace hue {

PaintKernel::PaintKernel()
    : prepareUVID_(Shader::PropertyToID("_PrepareUV")),
      positionID_(Shader::PropertyToID("_PainterPosition")),
      hardnessID_(Shader::PropertyToID("_Hardness")),
      strengthID_(Shader::PropertyToID("_Strength")),
      radiusID_(Shader::PropertyToID("_Radius")),
      colorID_(Shader::PropertyToID("_PainterColor")),
      textureID_(Shader::PropertyToID("_MainTex")) {}

float PaintKernel::Weight(float distance, float radius, float hardness, float strength) {
  // The comparison forms also turn NaN inputs into "no paint".
  if (!(radius > 0) || !(strength > 0) || !(distance < radius)) return 0;
  const float t = distance / radius;
  const float h = Clamp01(hardness);
  float w = 1;
  if (t > h) {
    // Radius 1, hardness 0.1 and distance 0.55 give s = 0.5 and w = 0.5; strength 0.9 then makes
    // the weight 0.45.
    const float s = (t - h) / (1 - h);  // h < t < 1 here, so h < 1
    w = 1 - s * s * (3 - 2 * s);
  }
  return w * Clamp01(strength);
}

void PaintKernel::Begin(const ShaderContext& ctx) {
  prepareUV_ = ctx.GetFloat(prepareUVID_) > 0.5f;
  const Vec4 p = ctx.GetVector(positionID_);
  centre_ = {p.x, p.y, p.z};
  radius_ = ctx.GetFloat(radiusID_);
  // A zero, negative or NaN radius becomes 0 here, so no squared distance passes the test in
  // Shade.
  radius2_ = radius_ > 0 ? radius_ * radius_ : 0.0f;
  hardness_ = ctx.GetFloat(hardnessID_);
  strength_ = ctx.GetFloat(strengthID_);
  const Color c = ctx.GetColor(colorID_);
  const float a = Clamp01(c.a);
  // Half-transparent red becomes (0.5, 0, 0, 0.5); a fully clear colour becomes all zeros, so it
  // erases.
  color_ = {Clamp01(c.r) * a, Clamp01(c.g) * a, Clamp01(c.b) * a, a};
  old_ = ctx.GetTexture(textureID_);
  if (old_ && !old_->IsCreated()) old_ = nullptr;
  oldSameSize_ = old_ && ctx.target && old_->width() == ctx.target->width() && old_->height() == ctx.target->height();
}

bool PaintKernel::WorldBounds(Vec3& centre, float& radius) const {
  // Marking islands does not depend on the brush position, so there is no sphere to limit it to.
  if (prepareUV_) return false;
  centre = centre_;
  radius = radius_ > 0 ? radius_ : 0;
  return true;
}

bool PaintKernel::Shade(const ShaderContext& /*ctx*/, const Fragment& f, Color& out) {
  if (prepareUV_) {
    out = Color::White();
    return true;
  }
  Color old = Color::Clear();
  if (oldSameSize_) {
    const uint8_t* t = old_->Texel(f.x, f.y);
    old = {RenderTexture::FromByte(t[0]), RenderTexture::FromByte(t[1]), RenderTexture::FromByte(t[2]),
           RenderTexture::FromByte(t[3])};
  } else if (old_) {
    old = old_->Sample(f.uv);
  }
  // Most texels of a stroke's region lie outside the brush: skip the root for them.
  const float d2 = (f.worldPosition - centre_).SqrLength();
  const float w = d2 < radius2_ ? Weight(std::sqrt(d2), radius_, hardness_, strength_) : 0.0f;
  out = w > 0 ? Lerp(old, color_, w) : old;
  return true;
}

}  // namespace hue
