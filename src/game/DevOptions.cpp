#include "game/DevOptions.h"

#include <fstream>
#include <sstream>

#include "flow/GameData.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/services/KeyValueStore.h"

namespace hue {

namespace {

bool IsFilePath(const std::string& scene) {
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
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (Json& child : *it) found = SetOnNode(child, levelTemplate) || found;
  return found;
}

}  // namespace

bool DevOptions::SetDebugLevel(Json& scene, const std::string& levelTemplate) {
  return SetOnNode(scene, levelTemplate);
}

std::shared_ptr<const Template> DevOptions::LoadScene(AssetLibrary& library, const std::string& scene,
                                                      std::string& error) const {
  const bool file = IsFilePath(scene);
  if (!file && levelTemplate.empty()) return library.LoadTemplate(scene, error);

  std::string text;
  std::string name = file ? scene.substr(0, scene.size() - 5) : scene;
  if (file) {
    std::ifstream in(scene, std::ios::binary);
    if (!in) {
      error = "cannot read scene file " + scene;
      return nullptr;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  } else if (!library.source().Read(scene + ".json", text, error)) {
    return nullptr;
  }
  if (levelTemplate.empty()) {
    auto t = std::make_shared<Template>(name);
    if (!t->Parse(text, library, error)) return nullptr;
    return t;
  }
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    error = name + ".json: not valid JSON";
    return nullptr;
  }
  if (!SetDebugLevel(json, levelTemplate)) {
    error = name + ".json: --template needs a scene with a LevelManager";
    return nullptr;
  }
  auto t = std::make_shared<Template>(name);
  if (!t->Parse(json, library, error)) return nullptr;
  return t;
}

void DevOptions::SeedRecord(KeyValueStore& store) const {
  if (level <= 0) return;
  GameData record;
  record.LevelIdx = level;
  store.SetString(GameData::kKey, record.ToJson());
}

}  // namespace hue
