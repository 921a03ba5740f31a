// `--record`: a session played in the window, its input arriving as SDL mouse and touch
// events the way a player's does and its frame clock uneven, is written as an input
// script whose headless replay, and whose replay in the window, end in the same world.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/sdl/GameLoop.h"
#include "game/Boot.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "platform/base/Json.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"
#include "platform/core/WorldHash.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

std::string Hex(uint64_t v) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The bot's finger as SDL events: every other gesture with the mouse (window units, whole
// numbers, origin top left), the others with a finger (0..1 of the drawable).
class SdlFinger {
 public:
  explicit SdlFinger(GameWindow& window) : window_(window) {}
  void operator()(World&, const char* what, Vec2 at) {
    const std::string w = what;
    if (w == "down") touch_ = gestures_++ % 2 == 1;
    int dw = 0, dh = 0;
    window_.DrawableSize(dw, dh);
    SDL_Event e{};
    if (touch_) {
      e.type = w == "down" ? SDL_FINGERDOWN : w == "up" ? SDL_FINGERUP : SDL_FINGERMOTION;
      e.tfinger.touchId = 1;
      e.tfinger.fingerId = 7;
      e.tfinger.x = at.x / static_cast<float>(dw);
      e.tfinger.y = 1.0f - at.y / static_cast<float>(dh);
      ++touches;
    } else {
      const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(dh - at.y));
      if (w == "move") {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
      } else {
        e.type = w == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
      }
      ++clicks;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  int touches = 0, clicks = 0;

 private:
  GameWindow& window_;
  int gestures_ = 0;
  bool touch_ = false;
};

TEST(Record, AWindowSessionReplaysHeadlessAndInTheWindowToTheSameWorld) {
  constexpr int kW = 180, kH = 320, kFrames = 400;
  const fs::path dir = fs::temp_directory_path() / ("hue_record_test_" + std::to_string(::getpid()));
  fs::create_directories(dir / "save");
  const fs::path file = dir / "session.json";

  std::string sessionHash;
  int touches = 0, clicks = 0;
  {
    MemoryStore store;
    RecordingAnalytics analytics;
    RecordingAppServices app;
    BootOptions options;
    options.width = kW;
    options.height = kH;
    GameBoot game;
    ASSERT_TRUE(game.Load(options, {&store, &analytics, &app}));
    World& world = game.world();
    GameLoop loop(world, &game.library().source());
    WindowSettings window;
    window.width = kW;
    window.height = kH;
    window.offscreen = true;
    ASSERT_TRUE(test::Ok(loop.Open(window)));
    loop.Record();
    ASSERT_TRUE(game.Start());
    SdlFinger finger(loop.window());
    Bot bot;
    bot.FeedThrough([&](World& w, const char* what, Vec2 at) { finger(w, what, at); });
    for (int i = 0; i < kFrames; ++i) {
      bot.Act(world);
      // An uneven clock, as a real one is: a fixed-step replay would drift from it.
      const float dt = (1.0f / 60.0f) * (1.0f + 0.35f * std::sin(static_cast<float>(i) * 0.7f));
      ASSERT_TRUE(test::Ok(loop.Capture(1, dt)));
    }
    // Far enough for the drag to have mattered: figures sprayed into the crowd.
    const Json state = GameReport::Collect(world);
    ASSERT_EQ(state["phase"], "Running") << state.dump();
    ASSERT_GE(state["crowd"].get<int>(), 2) << state.dump();
    sessionHash = Hex(HashWorld(world));
    touches = finger.touches;
    clicks = finger.clicks;
    std::ofstream(file, std::ios::binary) << loop.recording()->Text();
  }
  EXPECT_GT(touches, 0);
  EXPECT_GT(clicks, 0);

  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const Json rec = Json::parse(text.str());
  ASSERT_EQ(rec["dt"].size(), static_cast<size_t>(kFrames));
  EXPECT_NE(rec["dt"][0], rec["dt"][1]) << "each frame's own dt";
  EXPECT_EQ(rec["screen"], (Json{{"width", kW}, {"height", kH}}));
  EXPECT_GT(rec["events"].size(), 20u);

  // Headless, with no options for the frame time, the length or the screen.
  const std::string report = Shell("'" HUE_HEADLESS_EXE "' --input '" + file.string() + "' --save-dir '" +
                                   (dir / "save").string() + "' --report json");
  const Json j = Json::parse(report, nullptr, false);
  ASSERT_TRUE(j.is_object()) << report;
  EXPECT_EQ(j["frames"], kFrames);
  EXPECT_EQ(j["hash"], sessionHash) << "the headless replay ends where the window session did";

  // In the window: its own size and length come from the recording too.
  const std::string shown =
      Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" HUE_GAME_EXE "' --screenshot '" +
            (dir / "replay.png").string() + "' --input '" + file.string() + "'");
  EXPECT_NE(shown.find("(" + std::to_string(kW) + "x" + std::to_string(kH) + ", " + std::to_string(kFrames) +
                       " frames), world hash " + sessionHash),
            std::string::npos)
      << shown;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hue::test
