#pragma once
// A scene of the game's embedded content drawn the way the window draws it, off screen
// at a phone's size, with the pointer driven by SDL events as a real mouse drives it.
// Set HUE_SHOT_DIR to keep the pictures a test names.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "FrontendFixture.h"
#include "game/Boot.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "testing/Results.h"

namespace hue::test {

// The game's content in an off-screen window of any size, ready for a scene.
class SceneWindow {
 protected:
  void OpenWindow(int width, int height, WindowLayout layout = WindowLayout::Phone) {
    tw->assets = &library;
    const GameArea area = GameLoop::AreaOf(width, height, layout);
    tw->screen.width = area.width;
    tw->screen.height = area.height;
    loop = std::make_unique<GameLoop>(*tw, &library.source());
    WindowSettings s;
    s.width = width;
    s.height = height;
    s.offscreen = true;
    s.layout = layout;
    ASSERT_TRUE(test::Ok(loop->Open(s)));
    if (const char* dir = std::getenv("HUE_SHOT_DIR")) shotDir = dir;
  }

  // Boots a scene template into the world, as the game does, with `root` its root.
  void LoadScene(const char* name) {
    BootOptions options;
    options.scene = name;
    options.width = tw->screen.width;
    options.height = tw->screen.height;
    ASSERT_TRUE(test::Ok(boot.LoadInto(*tw, options)));
    ASSERT_TRUE(test::Ok(boot.Start()));
    root = boot.root();
  }

  GameBoot boot;  // first: the world goes before the content it holds
  AssetLibrary& library = boot.Content();
  TestWorld tw;
  SceneObject* root = nullptr;
  std::string shotDir;
  std::unique_ptr<GameLoop> loop;  // last: its GL objects go before the world
};

// A window test at a phone size fixed for the whole suite.
template <int W, int H>
class SceneWindowTest : public ::testing::Test, protected SceneWindow {
 protected:
  static constexpr int kW = W, kH = H;

  void SetUp() override { OpenWindow(kW, kH); }

  // Plays `frames` frames and returns the last; a named one is kept under HUE_SHOT_DIR.
  Screenshot Shoot(int frames = 1, const char* name = nullptr) {
    Screenshot shot = test::Must(loop->Capture(frames, TestWorld::kDt));
    if (name && !shotDir.empty()) {
      EXPECT_TRUE(test::Ok(shot.WritePng(shotDir + "/" + name + ".png")));
    }
    return shot;
  }

  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // A mouse button event at a drawable pixel (origin bottom left, SDL's top left).
  static void PushMouse(Uint32 type, Vec2 p) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(static_cast<float>(kH) - p.y);
    Push(e);
  }
  static void PushMove(Vec2 p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(static_cast<float>(kH) - p.y);
    e.motion.state = SDL_BUTTON_LMASK;
    Push(e);
  }
};

}  // namespace hue::test
