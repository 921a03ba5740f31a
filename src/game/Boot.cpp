/*
 * Loads a scene and readies a world to run it. Load makes a world of its own and LoadInto takes
 * the caller's; both first run Prepare, which reads and checks the scene and the input script,
 * then Ready, which gives the world its assets, screen size and script. Start needs a successful
 * load before it, and builds the scene's objects. The asset library is made once and serves later
 * loads too.
 */
#include "game/Boot.h"

#include "flow/CrowdContent.h"
#include "game/DevOptions.h"
#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/base/JsonCheck.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/InputScriptFile.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/services/Input.h"

namespace hue {

namespace {

// Something must stand before the extension: "a.json" passes, ".json" alone does not. The
// comparison is case-sensitive.
bool LooksLikeFile(const std::string& scene) {
  return scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0;
}

}  // namespace

GameBoot::GameBoot() = default;
GameBoot::~GameBoot() = default;  // the world goes first: its objects hold the library's assets

AssetLibrary& GameBoot::Content(const std::string& assetsDir) {
  // The folder counts only on the first call; later calls get the same library, whatever they
  // pass.
  if (!library_) {
    RegisterGameTypes();
    library_ = std::make_unique<AssetLibrary>(assetsDir.empty() ? AssetSource::Embedded(EmbeddedFiles())
                                                                : AssetSource::Folder(assetsDir));
    InstallAssetLoaders(*library_);
  }
  return *library_;
}

Status GameBoot::Load(const BootOptions& o, const BootServices& services) {
  // Done before the new world is made, so a scene or script that fails to load leaves the current
  // world in place.
  Result<InputScript> script = Prepare(o);
  if (!script) return script.error();
  WorldConfig config;
  config.seed = o.seed;
  config.store = services.store;
  config.analytics = services.analytics;
  config.app = services.app;
  config.haptics = services.haptics;
  ownWorld_ = std::make_unique<World>(config);
  Ready(o, *ownWorld_, std::move(*script));
  return {};
}

Status GameBoot::LoadInto(World& world, const BootOptions& o) {
  Result<InputScript> script = Prepare(o);
  if (!script) return script.error();
  // An owned world goes only after Prepare has succeeded. The world passed in must be a different
  // one, as it is used right after this.
  ownWorld_.reset();
  Ready(o, world, std::move(*script));
  return {};
}

Result<InputScript> GameBoot::Prepare(const BootOptions& o) {
  Content(o.assetsDir);
  // The root from an earlier Start is forgotten, even if this load then fails.
  root_ = nullptr;

  if (!o.debugLevel.empty()) {
    DevOptions dev;
    dev.levelTemplate = o.debugLevel;
    Result<std::shared_ptr<const Template>> loaded = dev.LoadScene(*library_, o.scene);
    if (!loaded) return loaded.error();
    scene_ = *loaded;
  } else if (LooksLikeFile(o.scene)) {
    Result<std::string> text = AssetSource::ReadRegularFile(o.scene, AssetSource::kMaxFileBytes);
    if (!text) return Error{"cannot read scene file " + o.scene + ": " + text.error().message};
    // The template is named by the path without its five-character extension: "levels/a.json"
    // becomes "levels/a".
    auto t = std::make_shared<Template>(o.scene.substr(0, o.scene.size() - 5));
    if (Status parsed = t->Parse(*text, *library_); !parsed) return parsed.error();
    scene_ = t;
  } else {
    Result<std::shared_ptr<const Template>> loaded = library_->LoadTemplate(o.scene);
    if (!loaded) return loaded.error();
    scene_ = *loaded;
  }

  if (Status crowd = CheckCrowdScene(*scene_); !crowd) return crowd.error();

  InputScript script;
  if (!o.input.empty()) {
    Result<std::string> text = AssetSource::ReadRegularFile(o.input, JsonLimits::kInputScriptBytes);
    if (!text) return Error{"cannot read input script " + o.input + ": " + text.error().message};
    Result<InputScript> read = ReadInputScript(o.input, *text);
    if (!read) return read.error();
    script = std::move(*read);
  }
  return script;
}

void GameBoot::Ready(const BootOptions& o, World& world, InputScript script) {
  world_ = &world;
  world_->assets = library_.get();
  world_->screen.width = o.width;
  world_->screen.height = o.height;
  // A recorded session replays on the screen it was played on.
  script.ApplyScreen(0, world_->screen);
  // Comes last because the move gives away the script that ApplyScreen reads.
  world_->input.SetScript(std::move(script));
}

Status GameBoot::Start() {
  Result<SceneObject*> root = Instantiate(*world_, *scene_, nullptr);
  if (!root) return root.error();
  root_ = *root;
  return {};
}

}  // namespace hue
