// A template built into a world and stepped a few frames: the runtime's own components
// (transforms, colliders, bodies, particles, renderers, UI) with whatever values parse.
#include <cstdint>
#include <string>

#include "platform/AssetLoaders.h"
#include "platform/PlatformTypes.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static hue::AssetLibrary* library = [] {
    hue::RegisterPlatformTypes();
    auto* lib = new hue::AssetLibrary(hue::AssetSource::Embedded(hue::EmbeddedFiles()));
    hue::InstallAssetLoaders(*lib);
    return lib;
  }();
  hue::Template t("fuzz/World");
  if (!t.Parse(std::string(reinterpret_cast<const char*>(data), size), *library)) return 0;
  hue::MemoryStore store;
  hue::RecordingAnalytics analytics;
  hue::RecordingAppServices app;
  hue::WorldConfig config;
  config.store = &store;
  config.analytics = &analytics;
  config.app = &app;
  hue::World world(config);
  world.assets = library;
  if (!hue::Instantiate(world, t, nullptr)) return 0;
  for (int i = 0; i < 4; ++i) world.Step(1.0f / 60.0f);
  return 0;
}
