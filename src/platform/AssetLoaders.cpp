/*
 * Teaches an asset library how to build meshes, materials and pictures from JSON files, and has
 * the sound and animator classes add their own loaders. Each loader turns an asset name into a
 * file path, so mesh "road" reads meshes/road.json, then parses the text and hands the JSON to
 * that type's builder. A failed read or parse is returned as an error before any builder runs.
 */
#include "platform/AssetLoaders.h"

#include <string>

#include "platform/anim/AnimatorController.h"
#include "platform/audio/SoundSynth.h"
#include "platform/base/Json.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/ContentReader.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Picture.h"
#include "platform/render/RenderTexture.h"

namespace hue {

namespace {

// Reads "<folder>/<name>.json" as JSON.
Result<Json> ReadJsonAsset(const AssetLibrary& lib, const std::string& file) {
  Result<std::string> text = lib.source().Read(file);
  if (!text) return text.error();
  ContentReader reader(file);
  std::optional<Json> j = reader.Parse(*text);
  if (!j) return reader.status().error();
  return std::move(*j);
}

}  // namespace

void InstallAssetLoaders(AssetLibrary& library) {
  library.SetLoader<Mesh>([](AssetLibrary& lib, std::string_view name) -> Result<std::shared_ptr<Mesh>> {
    const std::string file = "meshes/" + std::string(name) + ".json";
    Result<Json> j = ReadJsonAsset(lib, file);
    if (!j) return j.error();
    Result<std::shared_ptr<Mesh>> mesh = MeshFromJson(*j, file);
    // A name given by the file wins; the asset name only fills in an empty one.
    if (mesh && (*mesh)->name.empty()) (*mesh)->name = std::string(name);
    return mesh;
  });
  library.SetLoader<Material>([](AssetLibrary& lib, std::string_view name) -> Result<std::shared_ptr<Material>> {
    const std::string file = "materials/" + std::string(name) + ".json";
    Result<Json> j = ReadJsonAsset(lib, file);
    if (!j) return j.error();
    // Textures are looked up through the same library, so building a material can start a picture
    // load inside this loader.
    auto textures = [&lib](std::string_view tex) { return lib.Find<RenderTexture>(tex); };
    Result<std::shared_ptr<Material>> material = MaterialFromJson(*j, file, textures);
    if (material && (*material)->name.empty()) (*material)->name = std::string(name);
    return material;
  });
  library.SetLoader<RenderTexture>(
      [](AssetLibrary& lib, std::string_view name) -> Result<std::shared_ptr<RenderTexture>> {
        const std::string file = "pictures/" + std::string(name) + ".json";
        Result<Json> j = ReadJsonAsset(lib, file);
        if (!j) return j.error();
        Result<std::shared_ptr<RenderTexture>> picture = PictureFromJson(*j, file);
        // Unlike meshes and materials, a picture takes the asset name even if the builder set
        // another.
        if (picture) (*picture)->name = std::string(name);
        return picture;
      });
  SoundSynth::InstallLoader(library);
  AnimatorController::InstallLoader(library);
}

}  // namespace hue
