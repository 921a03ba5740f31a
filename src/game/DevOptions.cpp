/*
 * Opens a scene from the asset library or from a .json file on disk, and can point its level
 * controller at another level template. That edit is made on the parsed JSON, so it has to come
 * before Template::Parse. Seeding the record is a separate step that touches only the store it is
 * given.
 */
#include "game/DevOptions.h"

#include "platform/content/AssetLibrary.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Template.h"
#include "platform/services/KeyValueStore.h"
#include "state/GameData.h"

namespace hue {

namespace {

bool IsFilePath(const std::string& scene) {
  // A bare ".json" has five characters and counts as a template name; "a.json" has six and counts
  // as a path.
  return scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0;
}

bool SetOnNode(Json& node, const std::string& levelTemplate) {
  if (!node.is_object()) return false;
  bool found = false;
  if (auto it = node.find("components"); it != node.end() && it->is_array())
    for (Json& c : *it)
      if (c.is_object() && c.value("type", "") == "LevelManager") {
        c["DebugLevel"] = levelTemplate;
        found = true;
      }
  // The recursive call stands left of ||, so later children are still visited after a match and
  // each LevelManager in the tree gets the value.
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (Json& child : *it) found = SetOnNode(child, levelTemplate) || found;
  return found;
}

}  // namespace

bool DevOptions::SetDebugLevel(Json& scene, const std::string& levelTemplate) {
  return SetOnNode(scene, levelTemplate);
}

Result<std::shared_ptr<const Template>> DevOptions::LoadScene(AssetLibrary& library, const std::string& scene) const {
  const bool file = IsFilePath(scene);
  // With nothing to override, a library scene takes the library's own loading path; below, the
  // text is read here and a new Template is built.
  if (!file && levelTemplate.empty()) return library.LoadTemplate(scene);

  std::string text;
  std::string name = file ? scene.substr(0, scene.size() - 5) : scene;
  if (file) {
    Result<std::string> read = AssetSource::ReadRegularFile(scene, AssetSource::kMaxFileBytes);
    if (!read) return Error{"cannot read scene file " + scene + ": " + read.error().message};
    text = std::move(*read);
  } else {
    Result<std::string> read = library.source().Read(scene + ".json");
    if (!read) return read.error();
    text = std::move(*read);
  }
  auto t = std::make_shared<Template>(name);
  if (levelTemplate.empty()) {
    if (Status parsed = t->Parse(text, library); !parsed) return parsed.error();
    return std::shared_ptr<const Template>(t);
  }
  ContentReader reader(name + ".json");
  std::optional<Json> parsed = reader.Parse(text);
  if (!parsed) return reader.status().error();
  Json& json = *parsed;
  if (!SetDebugLevel(json, levelTemplate)) return Error{name + ".json: --template needs a scene with a LevelManager"};
  if (Status parsed = t->Parse(json, library); !parsed) return parsed.error();
  return std::shared_ptr<const Template>(t);
}

void DevOptions::SeedRecord(KeyValueStore& store) const {
  // A run that sets just a level template leaves the store untouched.
  if (level <= 0) return;
  GameData record;
  record.LevelIdx = level;
  // An in-memory store: a write cannot fail.
  (void)store.SetString(GameData::kKey, record.ToJson());
}

}  // namespace hue
