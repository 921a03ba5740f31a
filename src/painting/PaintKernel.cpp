#include "painting/PaintKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/PortableMath.h"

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
      textureID_(Shader::PropertyToID("_MainTex")),
      splatID_(Shader::PropertyToID("_Splat")) {}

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
  radius2_ = radius_ > 0 ? radius_ * radius_ : 0.0f;
  hardness_ = ctx.GetFloat(hardnessID_);
  strength_ = ctx.GetFloat(strengthID_);
  const Color c = ctx.GetColor(colorID_);
  const float a = Clamp01(c.a);
  color_ = {Clamp01(c.r) * a, Clamp01(c.g) * a, Clamp01(c.b) * a, a};
  old_ = ctx.GetTexture(textureID_);
  if (old_ && !old_->IsCreated()) old_ = nullptr;
  oldSameSize_ = old_ && ctx.target && old_->width() == ctx.target->width() && old_->height() == ctx.target->height();
  const float seed = ctx.GetFloat(splatID_);
  splat_ = seed > 0 && radius_ > 0 && strength_ > 0;
  if (splat_) LayOutSplat(seed);
}

namespace {
// A small counter-based generator: the splat's layout from its seed alone, the same bits
// on every target, and no draw from the world's random source.
struct SplatDice {
  uint32_t state;
  float Next() {
    uint32_t z = (state += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return static_cast<float>(z >> 8) * (1.0f / 16777216.0f);  // [0, 1)
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};
}  // namespace

void PaintKernel::LayOutSplat(float seed) {
  uint32_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  SplatDice dice{bits * 2654435761u};
  constexpr float kTau = 6.2831853f;
  // Low waves bulge the blot, a high one crinkles its rim; together they keep it between
  // about 0.5 and 1 of the radius.
  static constexpr int kOrders[kHarmonics] = {2, 3, 7};
  static constexpr float kAmps[kHarmonics] = {0.1f, 0.09f, 0.05f};
  for (int i = 0; i < kHarmonics; ++i) {
    const float phase = dice.Range(0, kTau);
    waveOrder_[i] = kOrders[i];
    waveAmp_[i] = kAmps[i] * dice.Range(0.7f, 1.0f) * radius_;
    waveCos_[i] = portable::Cos(phase);
    waveSin_[i] = portable::Sin(phase);
  }
  dropletCount_ = 4 + static_cast<int>(dice.Next() * static_cast<float>(kMaxDroplets - 3));
  if (dropletCount_ > kMaxDroplets) dropletCount_ = kMaxDroplets;
  const float turn = dice.Range(0, kTau);
  for (int i = 0; i < dropletCount_; ++i) {
    // Spread round the blot, each a little off its share of the circle.
    const float a = turn + kTau * (static_cast<float>(i) + dice.Range(-0.3f, 0.3f)) / static_cast<float>(dropletCount_);
    const float d = dice.Range(1.12f, kSplatReach - 0.2f) * radius_;
    droplets_[i] = {portable::Cos(a) * d, portable::Sin(a) * d, dice.Range(0.07f, 0.17f) * radius_};
  }
  rim_ = radius_ * (0.01f + 0.2f * (1 - Clamp01(hardness_)));
}

float PaintKernel::SplatWeight(float dx, float dz) const {
  const float reach = kSplatReach * radius_;
  const float r2 = dx * dx + dz * dz;
  if (!(r2 < reach * reach)) return 0;
  float w = 0;
  const float r = std::sqrt(r2);
  if (r < radius_ + rim_) {
    // cos and sin of n times the texel's angle, by turning the unit direction n times.
    const float c1 = r > 0 ? dx / r : 1.0f, s1 = r > 0 ? dz / r : 0.0f;
    float cn = 1, sn = 0, edge = 0.74f * radius_;
    int n = 0;
    for (int i = 0; i < kHarmonics; ++i) {
      for (; n < waveOrder_[i]; ++n) {
        const float c = cn * c1 - sn * s1;
        sn = sn * c1 + cn * s1;
        cn = c;
      }
      edge += waveAmp_[i] * (cn * waveCos_[i] + sn * waveSin_[i]);
    }
    w = Clamp01((edge - r) / rim_ + 0.5f);
  }
  for (int i = 0; i < dropletCount_ && w < 1; ++i) {
    const Droplet& d = droplets_[i];
    const float ex = dx - d.x, ez = dz - d.z;
    const float e2 = ex * ex + ez * ez;
    const float soft = d.r * 0.15f + rim_;
    if (e2 >= (d.r + soft) * (d.r + soft)) continue;
    const float v = Clamp01((d.r - std::sqrt(e2)) / soft + 0.5f);
    if (v > w) w = v;
  }
  return w;
}

bool PaintKernel::WorldBounds(Vec3& centre, float& radius) const {
  if (prepareUV_) return false;
  centre = centre_;
  radius = radius_ > 0 ? radius_ * (splat_ ? kSplatReach : 1.0f) : 0;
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
  float w = 0;
  if (splat_) {
    w = SplatWeight(f.worldPosition.x - centre_.x, f.worldPosition.z - centre_.z) * Clamp01(strength_);
  } else {
    // Most texels of a stroke's region lie outside the brush: skip the root for them.
    const float d2 = (f.worldPosition - centre_).SqrLength();
    w = d2 < radius2_ ? Weight(std::sqrt(d2), radius_, hardness_, strength_) : 0.0f;
  }
  out = w > 0 ? Lerp(old, color_, w) : old;
  return true;
}

}  // namespace hue
