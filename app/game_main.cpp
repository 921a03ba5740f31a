// The game in a window: SDL2 + OpenGL. `--screenshot FILE --frames N` renders N frames
// at a fixed dt off screen, writes the last one as a PNG and exits; `--input FILE`
// plays a pointer script into it, as the headless runner does.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "frontend/GameLoop.h"
#include "game/DevOptions.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/Input.h"
#include "platform/services/KeyValueStore.h"
#include "support/GameTypes.h"

int main(int argc, char** argv) {
  hue::WindowSettings window;
  std::string screenshot, assetsDir, saveDir, input, scene = "scenes/game";
  int frames = 1;
  float dt = hue::GameLoop::kFixedDt;
  uint64_t seed = 1;
  CLI::App cli{"Hue Rush"};
  cli.add_option("--width", window.width, "Window width (default 540)")->check(CLI::Range(16, 16384));
  cli.add_option("--height", window.height, "Window height (default 960)")->check(CLI::Range(16, 16384));
  cli.add_option("--screenshot", screenshot, "Render off screen and write the last frame to this PNG file");
  cli.add_option("--frames", frames, "Frames to render for --screenshot")->check(CLI::Range(1, 1000000));
  cli.add_option("--dt", dt, "Fixed frame time for --screenshot, in seconds")->check(CLI::Range(1e-4, 1.0));
  cli.add_option("--seed", seed, "Random seed");
  cli.add_option("--scene", scene, "Scene template to open");
  cli.add_option("--input", input, "Scripted pointer and key input (JSON), as for hue_headless")
      ->check(CLI::ExistingFile);
  cli.add_option("--assets", assetsDir, "Load content from this folder instead of the embedded copy")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--save-dir", saveDir, "Folder of the saved record (default: the user's data folder)");
  hue::DevOptions dev;
  cli.add_option("--level", dev.level, "Development: start at this level number, on a record kept in memory")
      ->check(CLI::Range(1, 1000000));
  cli.add_option(
      "--template", dev.levelTemplate,
      "Development: build every level from this level template (levels/Static1), on a record kept in memory");
  CLI11_PARSE(cli, argc, argv);

  const bool capture = !screenshot.empty();
  window.offscreen = capture;

  hue::RegisterGameTypes();
  hue::AssetLibrary library(assetsDir.empty() ? hue::AssetSource::Embedded(hue::EmbeddedFiles())
                                              : hue::AssetSource::Folder(assetsDir));
  hue::InstallAssetLoaders(library);
  std::string error;
  std::shared_ptr<const hue::Template> sceneTemplate = dev.LoadScene(library, scene, error);
  if (!sceneTemplate) {
    std::fprintf(stderr, "hue_game: %s\n", error.c_str());
    return 1;
  }
  hue::InputScript script;
  if (!input.empty()) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "hue_game: cannot read input script %s\n", input.c_str());
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (std::string e = script.Parse(text.str()); !e.empty()) {
      std::fprintf(stderr, "hue_game: %s: %s\n", input.c_str(), e.c_str());
      return 1;
    }
  }
  // Captures keep no saved state and open nothing, so the same command gives the same picture;
  // development options keep the record in memory so the player's progress stays as it was.
  std::unique_ptr<hue::KeyValueStore> store;
  std::unique_ptr<hue::Analytics> analytics;
  std::unique_ptr<hue::AppServices> app;
  if (capture || dev.any()) {
    store = std::make_unique<hue::MemoryStore>();
    dev.SeedRecord(*store);
    analytics = std::make_unique<hue::RecordingAnalytics>();
    if (capture)
      app = std::make_unique<hue::RecordingAppServices>();
    else
      app = std::make_unique<hue::SystemAppServices>();
  } else {
    std::filesystem::path dir = saveDir.empty() ? hue::FileStore::DefaultDir() : std::filesystem::path(saveDir);
    store = std::make_unique<hue::FileStore>(dir);
    analytics = std::make_unique<hue::QueueFileAnalytics>(dir / "analytics-queue.jsonl");
    app = std::make_unique<hue::SystemAppServices>();
  }
  hue::WorldConfig config;
  config.seed = seed;
  config.store = store.get();
  config.analytics = analytics.get();
  config.app = app.get();
  hue::World world(config);
  world.assets = &library;
  world.log.echo = true;
  world.screen.width = window.width;
  world.screen.height = window.height;
  world.input.SetScript(std::move(script));

  hue::GameLoop loop(world, &library.source());
  if (!loop.Open(window, error)) {
    std::fprintf(stderr, "hue_game: cannot open a window (%s); to play without a display, use hue_headless\n",
                 error.c_str());
    return 2;
  }
  // The scene's creation handlers see the real drawable size (larger on high-DPI screens).
  int drawableW = 0, drawableH = 0;
  loop.window().DrawableSize(drawableW, drawableH);
  if (drawableW > 0 && drawableH > 0) {
    world.screen.width = drawableW;
    world.screen.height = drawableH;
  }
  if (!hue::Instantiate(world, *sceneTemplate, nullptr, &error)) {
    std::fprintf(stderr, "hue_game: %s\n", error.c_str());
    return 1;
  }

  if (!capture) {
    loop.Run();
    return 0;
  }
  hue::Screenshot shot;
  if (!loop.Capture(frames, dt, shot, error) || !shot.WritePng(screenshot, error)) {
    std::fprintf(stderr, "hue_game: screenshot failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s (%dx%d, %d frames)\n", screenshot.c_str(), shot.width, shot.height, frames);
  return 0;
}
