#include "platform/AssetLoaders.h"

#include <string>

#include "platform/anim/AnimatorController.h"
#include "platform/audio/SoundSynth.h"
#include "platform/base/Json.h"
#include "platform/content/AssetLibrary.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/RenderTexture.h"

namespace hue {

namespace {

// Reads "<folder>/<name>.json" as JSON; null JSON (discarded) with the reason in `error`.
Json ReadJsonAsset(const AssetLibrary& lib, const std::string& file, std::string& error) {
  std::string text;
  if (!lib.source().Read(file, text, error)) return Json(Json::value_t::discarded);
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) error = file + ": not valid JSON";
  return j;
}

}  // namespace

void InstallAssetLoaders(AssetLibrary& library) {
  library.SetLoader<Mesh>([](AssetLibrary& lib, std::string_view name, std::string& error) -> std::shared_ptr<Mesh> {
    std::string file = "meshes/" + std::string(name) + ".json";
    Json j = ReadJsonAsset(lib, file, error);
    if (j.is_discarded()) return nullptr;
    auto mesh = MeshFromJson(j, error);
    if (!mesh) {
      error = file + ": " + error;
      return nullptr;
    }
    if (mesh->name.empty()) mesh->name = std::string(name);
    return mesh;
  });
  library.SetLoader<Material>(
      [](AssetLibrary& lib, std::string_view name, std::string& error) -> std::shared_ptr<Material> {
        std::string file = "materials/" + std::string(name) + ".json";
        Json j = ReadJsonAsset(lib, file, error);
        if (j.is_discarded()) return nullptr;
        auto textures = [&lib](std::string_view tex) { return lib.Find<RenderTexture>(tex); };
        auto material = MaterialFromJson(j, error, textures);
        if (!material) {
          error = file + ": " + error;
          return nullptr;
        }
        if (material->name.empty()) material->name = std::string(name);
        return material;
      });
  SoundSynth::InstallLoader(library);
  AnimatorController::InstallLoader(library);
}

}  // namespace hue
