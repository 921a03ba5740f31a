#pragma once
#include <cstddef>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class Renderer;
class RenderTexture;

// A road or ground piece that takes paint. It owns the four textures its paint lives
// in, laid out in the UV space of its mesh, and shows the extended mask through its own
// material instance as "_MaskTexture". The paint manager draws into them.
class Paintable : public Component {
 public:
  static constexpr int TEXTURE_SIZE = 1024;
  // The memory of one surface's four textures of four bytes a texel.
  static constexpr size_t kTextureBytes = size_t{4} * TEXTURE_SIZE * TEXTURE_SIZE * 4;

  // How far paint is pushed past the mesh's UV island edges, in texels.
  float extendsIslandOffset = 1;

  // The paint as shown: the mask with its islands extended.
  std::shared_ptr<RenderTexture> extendIslandsRenderTexture;
  // Which texels the mesh's UV layout covers.
  std::shared_ptr<RenderTexture> uvIslandsRenderTexture;
  // The paint itself, the target of every stroke.
  std::shared_ptr<RenderTexture> maskRenderTexture;
  // The paint before the next stroke: a copy of the mask after each one.
  std::shared_ptr<RenderTexture> supportTexture;
  Handle<Renderer> rend;
  int maskTextureID;

  Paintable();

  // A fresh, empty texture set: wipes the surface's paint.
  void Refresh();

  RenderTexture* getMask() const { return maskRenderTexture.get(); }
  RenderTexture* getUVIslands() const { return uvIslandsRenderTexture.get(); }
  RenderTexture* getExtend() const { return extendIslandsRenderTexture.get(); }
  RenderTexture* getSupport() const { return supportTexture.get(); }
  Renderer* getRenderer() const { return rend.get(); }

  // All four textures exist and hold texels.
  bool texturesReady() const;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The paint as held in the mask and as shown, tile by tile.
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<Paintable>& t);

 private:
  void ReleaseTextures();
  bool released_ = false;  // released by a disable; a later enable brings a fresh set
};

}  // namespace hue
