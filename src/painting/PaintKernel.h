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
// "_Splat" above 0 makes the brush a splat of thrown paint instead of a disc: a blot
// with a wavy rim out to the radius and droplets flung up to kSplatReach radii, laid out
// from that value (in (0, 1]; the same value, the same splat).
class PaintKernel : public ShaderKernel {
 public:
  static constexpr const char* kShaderName = "Paint";
  static constexpr float kSplatReach = 1.8f;
  static constexpr int kMaxDroplets = 7;

  PaintKernel();

  // How much of the stroke's colour a texel at world distance `distance` takes: full
  // inside hardness * radius, easing to nothing at the radius, scaled by strength.
  static float Weight(float distance, float radius, float hardness, float strength);
  // The splat's weight at the offset (dx, dz) on the ground from its centre: 1 inside the
  // blot or a droplet, easing to 0 over a rim that narrows as the hardness rises.
  float SplatWeight(float dx, float dz) const;

  void Begin(const ShaderContext& ctx) override;
  bool Shade(const ShaderContext& ctx, const Fragment& f, Color& out) override;
  bool WorldBounds(Vec3& centre, float& radius) const override;

 private:
  void LayOutSplat(float seed);

  int prepareUVID_, positionID_, hardnessID_, strengthID_, radiusID_, colorID_, textureID_, splatID_;
  bool prepareUV_ = false;
  bool splat_ = false;
  // The blot's rim: kHarmonics waves around the circle, each cos(n * angle - phase).
  static constexpr int kHarmonics = 3;
  float waveAmp_[kHarmonics] = {}, waveCos_[kHarmonics] = {}, waveSin_[kHarmonics] = {};
  int waveOrder_[kHarmonics] = {};
  struct Droplet {
    float x, z, r;
  };
  Droplet droplets_[kMaxDroplets] = {};
  int dropletCount_ = 0;
  float rim_ = 0;  // world width of the soft rim
  Vec3 centre_;
  float radius_ = 0, radius2_ = 0, hardness_ = 0, strength_ = 0;
  Color color_;  // premultiplied
  const RenderTexture* old_ = nullptr;
  bool oldSameSize_ = false;
};

}  // namespace hue
