// The game in a window: SDL2 + OpenGL. `--screenshot FILE --frames N` renders N frames
// at a fixed dt off screen, writes the last one as a PNG and exits; `--input FILE`
// plays a pointer script into it, as the headless runner does; `--record FILE` writes
// the session as such a script, with each frame's dt and the screen's size.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "CommandLine.h"
#include "frontend/sdl/GameLoop.h"
#include "frontend/sdl/SdlHaptics.h"
#include "game/Boot.h"
#include "game/DevOptions.h"
#include "game/GameServices.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/services/AppServices.h"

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

// What the window's command line asks for.
struct GameOptions {
  hue::WindowSettings window;
  std::string screenshot, assetsDir, saveDir, input, record, fps, scene = "scenes/game";
  int frames = 1;
  float dt = hue::GameLoop::kFixedDt;
  uint64_t seed = 1;
  hue::DevOptions dev;
  bool sizeGiven = false, framesGiven = false;

  bool capture() const { return !screenshot.empty(); }
};

// The command line's options; CLI11's exit code (0 for --help) when the program ends here.
std::optional<int> ParseOptions(int argc, char** argv, GameOptions& o) {
  CLI::App cli{"Hue Rush"};
  cli.add_option("--width", o.window.width, "Window width (default 540)")->check(hue::cli::Whole(16, 16384));
  cli.add_option("--height", o.window.height, "Window height (default 960)")->check(hue::cli::Whole(16, 16384));
  o.window.layout = hue::WindowLayout::Desktop;
  const std::map<std::string, hue::WindowLayout> layouts{{"desktop", hue::WindowLayout::Desktop},
                                                         {"phone", hue::WindowLayout::Phone}};
  cli.add_option("--layout", o.window.layout,
                 "desktop (default): a window wider than a phone shows the game in a centred portrait column; "
                 "phone: the game takes the whole window and, wider than tall, asks to turn the phone")
      ->transform(CLI::CheckedTransformer(layouts, CLI::ignore_case));
  float sceneMegapixels = o.window.sceneMaxPixels / 1e6f;
  cli.add_option("--scene-megapixels", sceneMegapixels,
                 "A larger window draws its 3D scene at this many megapixels and scales it up, the UI at full "
                 "resolution (default 0.8; 0 draws the scene at full resolution)")
      ->check(hue::cli::Number(0, 100));
  cli.add_option("--screenshot", o.screenshot, "Render off screen and write the last frame to this PNG file")
      ->check(hue::cli::OutputFile());
  cli.add_option("--frames", o.frames, "Frames to render for --screenshot (default 1, or all a recorded --input holds)")
      ->check(hue::cli::Whole(1, 1000000));
  cli.add_option("--dt", o.dt, "Fixed frame time for --screenshot, in seconds")->check(hue::cli::Number(1e-4, 1.0));
  cli.add_option("--seed", o.seed, "Random seed")->check(hue::cli::Seed());
  cli.add_option("--scene", o.scene, "Scene template name, or a .json template file, to open")
      ->check(hue::cli::SceneName());
  cli.add_option("--input", o.input, "Scripted pointer and key input (JSON), as for hue_headless")
      ->check(hue::cli::RegularFile());
  cli.add_option("--record", o.record,
                 "Write the session's input to this file, with each frame's dt and the screen size, as an input "
                 "script that --input here or in hue_headless replays")
      ->check(hue::cli::OutputFile());
  cli.add_option("--fps", o.fps,
                 "With --screenshot: print the mean and worst frame times over frames FIRST-LAST (counted from 0)")
      ->check(hue::cli::FrameRange())
      ->needs("--screenshot");
  cli.add_option("--assets", o.assetsDir, "Load content from this folder instead of the embedded copy")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--save-dir", o.saveDir, "Folder of the saved record (default: the user's data folder)");
  cli.add_option("--level", o.dev.level, "Development: start at this level number, on a record kept in memory")
      ->check(hue::cli::Whole(1, 1000000));
  cli.add_option(
      "--template", o.dev.levelTemplate,
      "Development: build every level from this level template (levels/Static1), on a record kept in memory");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  o.sizeGiven = cli.count("--width") + cli.count("--height") > 0;
  o.framesGiven = cli.count("--frames") > 0;
  o.window.offscreen = o.capture();
  o.window.sceneMaxPixels = sceneMegapixels * 1e6f;
  return std::nullopt;
}

// Captures keep no saved state, open nothing and buzz nothing, so the same command gives
// the same picture; development options keep the record in memory so the player's
// progress stays as it was.
hue::GameServices MakeServices(const GameOptions& o) {
  hue::ServicesOptions choice;
  choice.saveDir = o.saveDir;
  choice.dev = o.dev;
  choice.capture = o.capture();
  return hue::GameServices::Make(choice, std::make_unique<hue::SdlHaptics>(),
                                 std::make_unique<hue::SystemAppServices>());
}

hue::BootOptions BootOptionsOf(const GameOptions& o) {
  hue::BootOptions boot;
  boot.scene = o.scene;
  boot.assetsDir = o.assetsDir;
  boot.input = o.input;
  boot.seed = o.seed;
  boot.width = o.window.width;
  boot.height = o.window.height;
  boot.debugLevel = o.dev.levelTemplate;
  return boot;
}

// `frames` frames off screen, the last written as a PNG; the process's exit code.
int Capture(const GameOptions& o, hue::GameLoop& loop, hue::World& world, int frames) {
  std::vector<hue::FrameTiming> timings;
  if (!o.fps.empty()) loop.MeasureFrames(&timings);
  hue::Result<hue::Screenshot> shot = loop.Capture(frames, o.dt);
  hue::Status written = shot ? shot->WritePng(o.screenshot) : hue::Status(shot.error());
  if (!written) {
    std::fprintf(stderr, "hue_game: screenshot failed: %s\n", written.error().message.c_str());
    return 1;
  }
  std::printf("wrote %s (%dx%d, %d frames), world hash %016llx\n", o.screenshot.c_str(), shot->width, shot->height,
              frames, static_cast<unsigned long long>(hue::HashWorld(world)));
  if (!o.fps.empty()) PrintFrameTimes(o.fps, timings);
  return 0;
}

// The session's input written as a script; the process's exit code.
int WriteRecording(const std::string& path, const hue::InputScript& recording) {
  // Written as the record is: a full disk is an error, never a cut recording.
  if (hue::Status written = hue::WriteFileAtomically(path, recording.Text()); !written) {
    std::fprintf(stderr, "hue_game: cannot write the recording: %s\n", written.error().message.c_str());
    return 1;
  }
  std::printf("recorded %lld frames to %s\n", static_cast<long long>(recording.recordedFrames()), path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  GameOptions o;
  if (std::optional<int> ended = ParseOptions(argc, argv, o)) return *ended;

  hue::GameServices services = MakeServices(o);
  hue::GameBoot game;
  if (hue::Status loaded = game.Load(BootOptionsOf(o), services.boot()); !loaded) {
    std::fprintf(stderr, "hue_game: %s\n", loaded.error().message.c_str());
    return 1;
  }
  hue::World& world = game.world();
  world.log.echo = true;
  // A recorded session replays in a window of the size it was played at, for all its frames.
  const hue::InputScript& script = world.input.script();
  hue::WindowSettings window = o.window;
  if (script.hasScreen() && !o.sizeGiven) {
    window.width = world.screen.width;
    window.height = world.screen.height;
  }
  int frames = o.frames;
  if (!o.framesGiven && script.recordedFrames() > 0)
    frames = static_cast<int>(std::min<int64_t>(script.recordedFrames(), 1000000));

  hue::GameLoop loop(world, &game.library().source());
  if (hue::Status opened = loop.Open(window); !opened) {
    std::fprintf(stderr, "hue_game: cannot open a window (%s); to play without a display, use hue_headless\n",
                 opened.error().message.c_str());
    return 2;
  }
  // The scene's creation handlers see the real drawable size (larger on high-DPI screens).
  int drawableW = 0, drawableH = 0;
  loop.window().DrawableSize(drawableW, drawableH);
  if (drawableW > 0 && drawableH > 0) {
    const hue::GameArea area = hue::GameLoop::AreaOf(drawableW, drawableH, window.layout);
    world.screen.width = area.width;
    world.screen.height = area.height;
  }
  script.ApplyScreen(0, world.screen);
  if (!o.record.empty()) loop.Record();
  if (hue::Status started = game.Start(); !started) {
    std::fprintf(stderr, "hue_game: %s\n", started.error().message.c_str());
    return 1;
  }

  int code = 0;
  if (o.capture())
    code = Capture(o, loop, world, frames);
  else
    loop.Run();
  if (!o.record.empty() && WriteRecording(o.record, *loop.recording()) != 0) return 1;
  return code;
}
