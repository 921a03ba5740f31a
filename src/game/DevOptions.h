#pragma once
// Development options shared by the window and the headless runner. A run with any of
// them plays on a record kept in memory, so the player's saved progress is never read
// or written.
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/base/Result.h"

namespace hue {

class AssetLibrary;
class KeyValueStore;
class Template;

struct DevOptions {
  int level = 0;              // start at this level number (1 and up); 0: not set
  std::string levelTemplate;  // build every level from this level template; empty: not set

  bool any() const { return level > 0 || !levelTemplate.empty(); }

  // The scene to open, by template name or as a path to a .json template file, with the
  // level controller's DebugLevel set to `levelTemplate` when that is given; the error
  // names what is bad in the scene, the file or the level template.
  Result<std::shared_ptr<const Template>> LoadScene(AssetLibrary& library, const std::string& scene) const;
  // Sets DebugLevel on the scene's level controller; false when the scene has none.
  static bool SetDebugLevel(Json& scene, const std::string& levelTemplate);
  // Puts the record a development run starts from into `store` (an in-memory one):
  // a first start's record at `level`, or nothing when no level is given.
  void SeedRecord(KeyValueStore& store) const;
};

}  // namespace hue
