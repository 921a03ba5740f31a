// A level template through the content check: loaded as one of the level controller's
// levels beside the game's real content, it either passes every rule or is refused.
#include <cstdint>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"

namespace {
const char kScene[] = R"({"name":"Scene","components":[{"type":"LevelManager","StaticLevels":["levels/Fuzz"]}]})";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (hue::RegisterGameTypes(), true);
  (void)registered;
  std::vector<hue::EmbeddedFile> files;
  for (const hue::EmbeddedFile* f = hue::EmbeddedFiles(); f && f->path; ++f) files.push_back(*f);
  files.push_back({"levels/Fuzz.json", data, size});
  files.push_back({"fuzz/Scene.json", reinterpret_cast<const unsigned char*>(kScene), sizeof kScene - 1});
  files.push_back({nullptr, nullptr, 0});
  hue::AssetLibrary library(hue::AssetSource::Embedded(files.data()));
  hue::InstallAssetLoaders(library);
  (void)library.LoadTemplate("fuzz/Scene");
  return 0;
}
