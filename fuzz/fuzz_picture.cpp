// A picture file: read and drawn into its texture, or refused naming the field.
#include <cstdint>

#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/render/RenderTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hue::EmbeddedFile files[] = {{"pictures/Fuzz.json", data, size}, {nullptr, nullptr, 0}};
  hue::AssetLibrary library(hue::AssetSource::Embedded(files));
  hue::InstallAssetLoaders(library);
  (void)library.Load<hue::RenderTexture>("Fuzz");
  return 0;
}
