#pragma once
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/RenderTexture.h"

namespace hue {

class Material;
class Renderer;
class RenderTexture;

// A recorded list of paint-device work, run by PaintDevice::Execute. It keeps plain
// pointers: what it names must live until it is executed. Clear keeps the storage, so a
// buffer reused for every stroke allocates nothing after its first use.
class CommandBuffer {
 public:
  enum class Op { SetRenderTarget, ClearRenderTarget, DrawRenderer, Blit, BlitMaterial, CopyTexture, SetScissor };
  struct Command {
    Op op = Op::SetRenderTarget;
    RenderTexture* target = nullptr;        // SetRenderTarget, and the destination of copies
    const RenderTexture* source = nullptr;  // copies
    const Renderer* renderer = nullptr;
    const Material* material = nullptr;
    int submesh = 0;
    int pass = 0;
    Color color;      // ClearRenderTarget
    RectInt rect;     // SetScissor, and a region copy
    bool on = false;  // SetScissor: on; CopyTexture: of `rect` only
  };

  CommandBuffer() = default;
  explicit CommandBuffer(std::string n) : name(std::move(n)) {}

  std::string name;

  void SetRenderTarget(RenderTexture* target);
  // Sets every texel of the current target.
  void ClearRenderTarget(Color c);
  // Draws the renderer's mesh (submesh `submesh`) flat in its UV space into the current
  // target, shading each covered texel with the material's kernel.
  void DrawRenderer(const Renderer* renderer, const Material* material, int submesh = 0, int pass = 0);
  // Copies src into dst, resampling by src's filter when the sizes differ; dst becomes the target.
  void Blit(const RenderTexture* src, RenderTexture* dst);
  // Runs the material's kernel on every texel of dst with src's sample there; dst becomes the target.
  void Blit(const RenderTexture* src, RenderTexture* dst, const Material* material, int pass = 0);
  // Exact copy between textures of the same size.
  void CopyTexture(const RenderTexture* src, RenderTexture* dst);
  // The same for the texels of region `r` only (and others of its tiles, which a copy
  // of the same texture makes no different): when only `r` of src changed since dst was
  // last a copy of it, dst is a copy again.
  void CopyTexture(const RenderTexture* src, RenderTexture* dst, RectInt r);
  // Draws and copies through a material after this touch only texels inside `r`, until
  // DisableScissorRect (plain copies and clears ignore it). Off at the start of a buffer.
  void EnableScissorRect(RectInt r);
  void DisableScissorRect();

  void Clear() { commands_.clear(); }
  bool empty() const { return commands_.empty(); }
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

}  // namespace hue
