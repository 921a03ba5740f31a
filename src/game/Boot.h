#pragma once
// One way into the game for every program that plays it: the window, the headless runner,
// the browser, and the tests, benchmarks and fuzz targets that play the real content.
// Booting reads the content, the scene (a template name, or a `.json` template file) and
// the input script, and makes the world on services the caller made (GameServices makes
// them for the apps), so a front end can prepare them first (the browser loads the saved
// record before the scene starts); a test boots into the world it keeps instead. The
// scene's objects are made by Start, once the front end has said how large the screen
// really is.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Result.h"
#include "platform/services/Input.h"

namespace hue {

class Analytics;
class AppServices;
class AssetLibrary;
class Haptics;
class KeyValueStore;
class SceneObject;
class Template;
class World;

struct BootOptions {
  std::string scene = "scenes/game";  // a template name, or a path to a `.json` template file
  std::string assetsDir;              // content from a folder instead of the embedded copy
  std::string input;                  // scripted pointer and key input (JSON); empty for none
  uint64_t seed = 1;
  int width = 540, height = 960;  // the screen until the front end knows better
  std::string debugLevel;         // development: every level built from this level template
};

// Services the game runs on; the caller owns them and keeps them past the boot.
struct BootServices {
  KeyValueStore* store = nullptr;
  Analytics* analytics = nullptr;
  AppServices* app = nullptr;
  Haptics* haptics = nullptr;  // absent: no vibration
};

class GameBoot {
 public:
  GameBoot();
  ~GameBoot();
  GameBoot(const GameBoot&) = delete;
  GameBoot& operator=(const GameBoot&) = delete;

  // The game's types registered and its content ready to read: the embedded copy, or the
  // folder `assetsDir`. Made by the first call (or load); later ones keep it.
  AssetLibrary& Content(const std::string& assetsDir = {});
  // Reads the content, the scene and the input script, and makes the world; the error
  // names what is wrong.
  Status Load(const BootOptions& options, const BootServices& services);
  // The same into a world the caller made and keeps (a test's, on its recording services
  // and its own seed), which must go before this boot; it may be loaded again after the
  // world was remade.
  Status LoadInto(World& world, const BootOptions& options = {});
  // Makes the scene's objects in the world; the error names what is wrong.
  Status Start();

  // Valid after a successful Load or LoadInto.
  World& world() { return *world_; }
  AssetLibrary& library() { return *library_; }
  const Template& scene() const { return *scene_; }
  // The scene's root object, after a successful Start.
  SceneObject* root() const { return root_; }

 private:
  // The content, the scene and the input script read; then the world made ready for them.
  Result<InputScript> Prepare(const BootOptions& options);
  void Ready(const BootOptions& options, World& world, InputScript script);

  std::unique_ptr<AssetLibrary> library_;
  std::shared_ptr<const Template> scene_;
  std::unique_ptr<World> ownWorld_;
  World* world_ = nullptr;
  SceneObject* root_ = nullptr;
};

}  // namespace hue
