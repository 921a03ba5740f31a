#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/CommandBuffer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/ShaderKernel.h"

namespace hue {

class Mesh;
class RenderTexture;

// Runs command buffers on the CPU, against render textures in memory. A drawn mesh is
// laid flat in its UV space: each triangle is rasterized at its vertices' UV
// coordinates in the target (UV (0, 0) at the bottom-left corner, texel (x, y) centred
// at ((x + 0.5) / width, (y + 0.5) / height)), and the material's kernel shades every
// texel the triangle touches, with the world position, normal and UV interpolated at the
// texel centre. Coverage is conservative: a texel partly under a triangle is shaded, so
// neighbouring triangles leave no gaps and slivers thinner than a texel still show.
// Texels just past a triangle's edge take values extrapolated along its plane, and a
// texel cut by a shared edge is shaded once per triangle: kernels write, never accumulate.
class PaintDevice {
 public:
  PaintDevice();
  ~PaintDevice();
  PaintDevice(const PaintDevice&) = delete;
  PaintDevice& operator=(const PaintDevice&) = delete;

  // Registering a name again replaces its kernel.
  void RegisterKernel(std::string shaderName, std::shared_ptr<ShaderKernel> kernel);
  void RegisterKernel(std::string shaderName, FunctionKernel::Fn fn);
  ShaderKernel* FindKernel(std::string_view shaderName) const;

  // Runs every command now, in order. Returns false when any command could not run
  // (it is skipped, the rest still run); lastError() names the first such command.
  bool Execute(const CommandBuffer& buffer);
  const std::string& lastError() const { return error_; }
  // Texels handed to kernels by the last Execute.
  uint64_t texelsShaded() const { return texelsShaded_; }

 private:
  bool Fail(size_t command, const char* what, std::string_view detail = {});
  bool Draw(size_t index, const CommandBuffer::Command& c, RenderTexture* target);
  bool BlitMaterial(size_t index, const CommandBuffer::Command& c);
  bool Copy(size_t index, const CommandBuffer::Command& c, bool exact);
  void Rasterize(uint32_t i0, uint32_t i1, uint32_t i2, const Mesh& mesh, ShaderKernel& kernel,
                 const ShaderContext& ctx, RenderTexture& target, RectInt& touched);

  std::map<std::string, std::shared_ptr<ShaderKernel>, std::less<>> kernels_;
  std::string error_;
  uint64_t texelsShaded_ = 0;
  // Reused between draws, so steady painting allocates nothing.
  std::vector<Vec3> local_, world_, normal_;
  std::unique_ptr<RenderTexture> scratch_;
  bool scissorOn_ = false;
  RectInt scissor_;
};

}  // namespace hue
