#include "platform/render/SpriteRenderer.h"

#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/render/RenderTexture.h"

namespace hue {

void SpriteRenderer::Awake() {
  AssetLibrary* assets = world().assets;
  if (sprite.empty() || !assets || assets->Find<RenderTexture>(sprite)) return;
  // A name that is no picture draws the plain colour, as before.
  (void)assets->Load<RenderTexture>(sprite);
}

}  // namespace hue
