// A whole level through the content check: its template, loaded as one of the level
// controller's levels beside the game's real content, either passes every rule or is
// refused; then the pictures it brings are read and drawn. The input is the level's text,
// then for each picture a line "--- pictures/NAME.json" and the picture's text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/render/RenderTexture.h"

namespace {
const char kScene[] = R"({"name":"Scene","components":[{"type":"LevelManager","StaticLevels":["levels/Fuzz"]}]})";
constexpr std::string_view kMark = "\n--- pictures/";
constexpr size_t kMaxPictures = 8;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (hue::RegisterGameTypes(), true);
  (void)registered;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The level, then the pictures, each after its mark.
  std::vector<std::string> names, paths;
  std::vector<std::string_view> texts;
  size_t at = input.find(kMark);
  const std::string_view level = input.substr(0, at);
  while (at != std::string_view::npos && names.size() < kMaxPictures) {
    const size_t nameAt = at + kMark.size();
    const size_t lineEnd = input.find('\n', nameAt);
    if (lineEnd == std::string_view::npos) break;
    std::string file(input.substr(nameAt, lineEnd - nameAt));
    const size_t next = input.find(kMark, lineEnd);
    texts.push_back(input.substr(lineEnd + 1, next == std::string_view::npos ? next : next - lineEnd - 1));
    const bool json = file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0;
    names.push_back(json ? file.substr(0, file.size() - 5) : file);
    paths.push_back("pictures/" + file);
    at = next;
  }
  std::vector<hue::EmbeddedFile> files;
  for (size_t i = 0; i < paths.size(); ++i)
    files.push_back({paths[i].c_str(), reinterpret_cast<const unsigned char*>(texts[i].data()), texts[i].size()});
  for (const hue::EmbeddedFile* f = hue::EmbeddedFiles(); f && f->path; ++f) files.push_back(*f);
  files.push_back({"levels/Fuzz.json", reinterpret_cast<const unsigned char*>(level.data()), level.size()});
  files.push_back({"fuzz/Scene.json", reinterpret_cast<const unsigned char*>(kScene), sizeof kScene - 1});
  files.push_back({nullptr, nullptr, 0});
  hue::AssetLibrary library(hue::AssetSource::Embedded(files.data()));
  hue::InstallAssetLoaders(library);
  if (!library.LoadTemplate("fuzz/Scene")) return 0;
  for (const std::string& name : names) (void)library.Load<hue::RenderTexture>(name);
  return 0;
}
