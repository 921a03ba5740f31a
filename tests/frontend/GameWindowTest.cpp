#include <SDL2/SDL.h>

#include "FrontendFixture.h"

namespace hue::test {
namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyPress(SDL_Keycode k, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

struct PointerCase {
  const char* name;
  std::vector<SDL_Event> events;
  bool down, held, up;
  Vec2 position;
};

TEST_F(FrontendTest, OnePointerFromMouseOrFirstFingerInDrawablePixels) {
  constexpr float W = kWidth, H = kHeight;
  const std::vector<PointerCase> cases = {
      {"mouse press, origin bottom left", {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)}, true, true, false, {10, H - 20}},
      {"touch-made mouse events are ignored",
       {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID)},
       false,
       false,
       false,
       {0, 0}},
      {"right button is not the pointer",
       {Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, 0, SDL_BUTTON_RIGHT)},
       false,
       false,
       false,
       {0, 0}},
      {"finger press scales to the drawable",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)},
       true,
       true,
       false,
       {W * 0.5f, H * 0.75f}},
      {"a second finger is not the pointer",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
        Finger(SDL_FINGERUP, 8, 0.1f, 0.1f)},
       true,
       true,
       false,
       {W * 0.5f, H * 0.5f}},
      {"mouse ignored while a finger holds the pointer",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Mouse(SDL_MOUSEMOTION, 1, 1), Mouse(SDL_MOUSEBUTTONUP, 1, 1)},
       true,
       true,
       false,
       {W * 0.5f, H * 0.5f}},
      {"a tap between frames shows press and release",
       {Mouse(SDL_MOUSEBUTTONDOWN, 30, 40), Mouse(SDL_MOUSEBUTTONUP, 32, 44)},
       true,
       true,
       true,
       {32, H - 44}},
  };
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pointer state for each case: a new world input and window state.
    tw.Reset();
    loop.reset();
    SetUp();
    for (const SDL_Event& e : c.events) EXPECT_TRUE(loop->window().HandleEvent(e, tw->input));
    tw->input.BeginFrame(0);
    EXPECT_EQ(tw->input.PointerDown(), c.down);
    EXPECT_EQ(tw->input.PointerHeld(), c.held);
    EXPECT_EQ(tw->input.PointerUp(), c.up);
    EXPECT_FLOAT_EQ(tw->input.current().pointerPosition.x, c.position.x);
    EXPECT_FLOAT_EQ(tw->input.current().pointerPosition.y, c.position.y);
  }
}

TEST_F(FrontendTest, KeysAndClose) {
  GameWindow& w = loop->window();
  EXPECT_TRUE(w.HandleEvent(KeyPress(SDLK_c), tw->input));
  EXPECT_TRUE(w.HandleEvent(KeyPress(SDLK_SPACE, /*repeat=*/true), tw->input));
  tw->input.BeginFrame(0);
  EXPECT_TRUE(tw->input.KeyDown(Key::C));
  EXPECT_FALSE(tw->input.KeyDown(Key::Space)) << "a held key's repeats are not presses";

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_FALSE(w.HandleEvent(close, tw->input));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(w.HandleEvent(quit, tw->input));
}

TEST_F(FrontendTest, GameQuitEndsTheLoop) {
  AddCamera({0, 0, -6}, {0, 0, 0});
  EXPECT_TRUE(loop->Frame(TestWorld::kDt));
  tw->app().Quit();
  EXPECT_FALSE(loop->Frame(TestWorld::kDt));
}

}  // namespace
}  // namespace hue::test
