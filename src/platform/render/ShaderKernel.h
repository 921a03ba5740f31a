#pragma once
#include <functional>

#include "platform/base/Math.h"
#include "platform/render/Material.h"

namespace hue {

class Renderer;
class RenderTexture;

// What a kernel sees of one draw or copy. The material gives every input; the renderer
// of a draw gives the geometry only.
struct ShaderContext {
  RenderTexture* target = nullptr;
  const Material* material = nullptr;
  const Renderer* renderer = nullptr;     // draws only
  const RenderTexture* source = nullptr;  // copies through a material only
  int submesh = 0;
  int pass = 0;

  const MaterialProperty* Find(int id) const { return material ? material->properties().Find(id) : nullptr; }
  float GetFloat(int id) const { return material ? material->GetFloat(id) : 0.0f; }
  Vec4 GetVector(int id) const { return material ? material->GetVector(id) : Vec4{}; }
  Color GetColor(int id) const { return material ? material->GetColor(id) : Color::Clear(); }
  const RenderTexture* GetTexture(int id) const { return material ? material->GetTexture(id) : nullptr; }
};

// One covered texel of the target. Draws interpolate the mesh's attributes at the texel
// centre; copies give the texel-centre UV and the source's sample there.
struct Fragment {
  int x = 0, y = 0;
  Vec2 uv;
  Vec3 worldPosition;
  Vec3 normal;  // interpolated, not renormalised
  Color source;
};

// The CPU side of a shader, registered under the shader's name on the paint device.
class ShaderKernel {
 public:
  virtual ~ShaderKernel() = default;
  // Once per draw or copy, before its first texel: read the inputs here.
  virtual void Begin(const ShaderContext& /*ctx*/) {}
  // One texel: write `out` and return true, or return false to leave the texel as it is.
  virtual bool Shade(const ShaderContext& ctx, const Fragment& f, Color& out) = 0;
  // After Begin, for draws: a kernel that leaves every texel farther than `radius` from
  // `centre` (world space) as it is may say so, and triangles wholly outside that
  // sphere are skipped unshaded.
  virtual bool WorldBounds(Vec3& /*centre*/, float& /*radius*/) const { return false; }
};

// A kernel from a function, for kernels that need no set-up per draw.
class FunctionKernel : public ShaderKernel {
 public:
  using Fn = std::function<bool(const ShaderContext&, const Fragment&, Color&)>;
  explicit FunctionKernel(Fn fn) : fn_(std::move(fn)) {}
  bool Shade(const ShaderContext& ctx, const Fragment& f, Color& out) override { return fn_(ctx, f, out); }

 private:
  Fn fn_;
};

}  // namespace hue
