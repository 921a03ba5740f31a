// The template parser with the game's own types: any text parses or is refused with an
// error, never a crash. Templates it names come from the game's real content.
#include <cstdint>
#include <string>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static hue::AssetLibrary* library = [] {
    hue::RegisterGameTypes();
    auto* lib = new hue::AssetLibrary(hue::AssetSource::Embedded(hue::EmbeddedFiles()));
    hue::InstallAssetLoaders(*lib);
    return lib;
  }();
  hue::Template t("fuzz/Input");
  (void)t.Parse(std::string(reinterpret_cast<const char*>(data), size), *library);
  return 0;
}
