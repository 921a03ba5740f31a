// The game in a window: SDL2 + OpenGL. `--screenshot FILE --frames N` renders N frames
// at a fixed dt off screen, writes the last one as a PNG and exits; `--input FILE`
// plays a pointer script into it, as the headless runner does; `--record FILE` writes
// the session as such a script, with each frame's dt and the screen's size.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "CommandLine.h"
#include "frontend/GameLoop.h"
#include "frontend/SdlHaptics.h"
#include "game/Boot.h"
#include "game/DevOptions.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"

namespace {

// Frame times over frames FIRST-LAST of a capture: the mean and the worst, with where the
// time went, as the window's screenshot mode measures them.
void PrintFrameTimes(const std::string& range, const std::vector<hue::FrameTiming>& timings) {
  long long first = 0, last = 0;
  hue::cli::ParseFrameRange(range, first, last);
  last = std::min<long long>(last, static_cast<long long>(timings.size()) - 1);
  if (first > last) {
    std::printf("fps: no frames in %s (%zu played)\n", range.c_str(), timings.size());
    return;
  }
  hue::FrameTiming sum;
  double worst = 0;
  long long worstAt = first;
  for (long long f = first; f <= last; ++f) {
    const hue::FrameTiming& t = timings[static_cast<size_t>(f)];
    sum.world += t.world;
    sum.scene += t.scene;
    sum.ui += t.ui;
    sum.finish += t.finish;
    if (t.total() > worst) {
      worst = t.total();
      worstAt = f;
    }
  }
  const double n = static_cast<double>(last - first + 1);
  const double mean = sum.total() / n;
  std::printf(
      "fps: frames %lld-%lld: mean %.2f ms (%.1f fps), worst %.2f ms at frame %lld; per frame: world %.2f ms, scene "
      "%.2f ms, ui %.2f ms, gl finish %.2f ms\n",
      first, last, mean * 1e3, mean > 0 ? 1.0 / mean : 0.0, worst * 1e3, worstAt, sum.world / n * 1e3,
      sum.scene / n * 1e3, sum.ui / n * 1e3, sum.finish / n * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  hue::WindowSettings window;
  std::string screenshot, assetsDir, saveDir, input, record, fps, scene = "scenes/game";
  int frames = 1;
  float dt = hue::GameLoop::kFixedDt;
  uint64_t seed = 1;
  CLI::App cli{"Hue Rush"};
  cli.add_option("--width", window.width, "Window width (default 540)")->check(hue::cli::Whole(16, 16384));
  cli.add_option("--height", window.height, "Window height (default 960)")->check(hue::cli::Whole(16, 16384));
  float sceneMegapixels = window.sceneMaxPixels / 1e6f;
  cli.add_option("--scene-megapixels", sceneMegapixels,
                 "A larger window draws its 3D scene at this many megapixels and scales it up, the UI at full "
                 "resolution (default 0.8; 0 draws the scene at full resolution)")
      ->check(hue::cli::Number(0, 100));
  cli.add_option("--screenshot", screenshot, "Render off screen and write the last frame to this PNG file");
  cli.add_option("--frames", frames, "Frames to render for --screenshot (default 1, or all a recorded --input holds)")
      ->check(hue::cli::Whole(1, 1000000));
  cli.add_option("--dt", dt, "Fixed frame time for --screenshot, in seconds")->check(hue::cli::Number(1e-4, 1.0));
  cli.add_option("--seed", seed, "Random seed");
  cli.add_option("--scene", scene, "Scene template name, or a .json template file, to open")
      ->check(hue::cli::SceneName());
  cli.add_option("--input", input, "Scripted pointer and key input (JSON), as for hue_headless")
      ->check(hue::cli::RegularFile());
  cli.add_option("--record", record,
                 "Write the session's input to this file, with each frame's dt and the screen size, as an input "
                 "script that --input here or in hue_headless replays");
  cli.add_option("--fps", fps,
                 "With --screenshot: print the mean and worst frame times over frames FIRST-LAST (counted from 0)")
      ->check(hue::cli::FrameRange())
      ->needs("--screenshot");
  cli.add_option("--assets", assetsDir, "Load content from this folder instead of the embedded copy")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--save-dir", saveDir, "Folder of the saved record (default: the user's data folder)");
  hue::DevOptions dev;
  cli.add_option("--level", dev.level, "Development: start at this level number, on a record kept in memory")
      ->check(hue::cli::Whole(1, 1000000));
  cli.add_option(
      "--template", dev.levelTemplate,
      "Development: build every level from this level template (levels/Static1), on a record kept in memory");
  CLI11_PARSE(cli, argc, argv);
  const bool sizeGiven = cli.count("--width") + cli.count("--height") > 0;
  const bool framesGiven = cli.count("--frames") > 0;

  const bool capture = !screenshot.empty();
  window.offscreen = capture;
  window.sceneMaxPixels = sceneMegapixels * 1e6f;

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
  // Captures buzz nothing: the same command gives the same picture and no jolt.
  std::unique_ptr<hue::Haptics> haptics;
  if (capture)
    haptics = std::make_unique<hue::NoHaptics>();
  else
    haptics = std::make_unique<hue::SdlHaptics>();
  hue::BootOptions boot;
  boot.scene = scene;
  boot.assetsDir = assetsDir;
  boot.input = input;
  boot.seed = seed;
  boot.width = window.width;
  boot.height = window.height;
  boot.debugLevel = dev.levelTemplate;
  hue::GameBoot game;
  if (hue::Status loaded = game.Load(boot, {store.get(), analytics.get(), app.get(), haptics.get()}); !loaded) {
    std::fprintf(stderr, "hue_game: %s\n", loaded.error().message.c_str());
    return 1;
  }
  hue::World& world = game.world();
  world.log.echo = true;
  // A recorded session replays in a window of the size it was played at, for all its frames.
  const hue::InputScript& script = world.input.script();
  if (script.hasScreen() && !sizeGiven) {
    window.width = world.screen.width;
    window.height = world.screen.height;
  }
  if (!framesGiven && script.recordedFrames() > 0)
    frames = static_cast<int>(std::min<int64_t>(script.recordedFrames(), 1000000));

  hue::GameLoop loop(world, &game.library().source());
  std::string error;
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
  script.ApplyScreen(0, world.screen);
  if (!record.empty()) loop.Record();
  if (hue::Status started = game.Start(); !started) {
    std::fprintf(stderr, "hue_game: %s\n", started.error().message.c_str());
    return 1;
  }

  int code = 0;
  if (!capture) {
    loop.Run();
  } else {
    hue::Screenshot shot;
    std::vector<hue::FrameTiming> timings;
    if (!fps.empty()) loop.MeasureFrames(&timings);
    if (!loop.Capture(frames, dt, shot, error) || !shot.WritePng(screenshot, error)) {
      std::fprintf(stderr, "hue_game: screenshot failed: %s\n", error.c_str());
      code = 1;
    } else {
      std::printf("wrote %s (%dx%d, %d frames), world hash %016llx\n", screenshot.c_str(), shot.width, shot.height,
                  frames, static_cast<unsigned long long>(hue::HashWorld(world)));
      if (!fps.empty()) PrintFrameTimes(fps, timings);
    }
  }
  if (!record.empty()) {
    std::ofstream file(record, std::ios::binary);
    file << loop.recording()->Text();
    if (!file) {
      std::fprintf(stderr, "hue_game: cannot write the recording %s\n", record.c_str());
      return 1;
    }
    std::printf("recorded %lld frames to %s\n", static_cast<long long>(loop.recording()->recordedFrames()),
                record.c_str());
  }
  return code;
}
