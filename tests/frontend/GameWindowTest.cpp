/*
 * Feeds hand-made SDL events to the game's window and checks what the game then sees as pointer,
 * keys, suspension and quit. An event goes through HandleEvent into the world's Input, and
 * BeginFrame then turns what has gathered into that frame's presses, holds and releases, so
 * pointer and key checks come after it. Cases in a table rebuild the world and the loop first,
 * since a held pointer would carry over from one case to the next. The later tests cover the
 * layout: which part of a wide desktop window the game draws in, and how pointer positions map
 * into it.
 */
#include <SDL2/SDL.h>

#include "FrontendFixture.h"

namespace hue::test {
namespace {

// SDL_Event is a union, so the type decides whether the motion or the button member is filled; a
// motion event leaves `button` unused. The y counts from the top, as SDL gives it, and `which` set
// to SDL_TOUCH_MOUSEID marks an event made from a touch.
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

// A press with `repeat` set is what SDL sends while a key stays down.
SDL_Event KeyPress(SDL_Keycode k, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// One row: the events arrive between two frames, then a single BeginFrame must report these flags
// and this position, in pixels from the bottom left.
struct PointerCase {
  const char* name;
  std::vector<SDL_Event> events;
  bool down, held, up;
  Vec2 position;
};

// The three flags are independent: a tap that starts and ends between two frames sets them all at
// once, and the position is the last event's, so a release at (32, 44) reads (32, H - 44). Rows
// whose events are ignored expect (0, 0), the position of an untouched input.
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
    // The fixture's SetUp ran once before the test body, so it is called again by hand to make the
    // loop that the next lines use; the old loop goes first, as it was built on the world just
    // replaced.
    loop.reset();
    SetUp();
    // True means "keep running", not "used": ignored events return it too. A false is kept for
    // closing and quitting, as KeysAndClose shows.
    for (const SDL_Event& e : c.events) EXPECT_TRUE(loop->window().HandleEvent(e, tw->input));
    tw->input.BeginFrame(0);
    EXPECT_EQ(tw->input.PointerDown(), c.down);
    EXPECT_EQ(tw->input.PointerHeld(), c.held);
    EXPECT_EQ(tw->input.PointerUp(), c.up);
    EXPECT_FLOAT_EQ(tw->input.current().pointerPosition.x, c.position.x);
    EXPECT_FLOAT_EQ(tw->input.current().pointerPosition.y, c.position.y);
  }
}

// Plays each gesture frame by frame and counts the frames that report a press or a release. One of
// each must come out, at the owner's positions, though two event streams describe the same touch.
TEST_F(FrontendTest, ATouchAndTheMouseEventsMadeFromItAreOneGesture) {
  // SDL is told to make no mouse events from touches (and no touches from the mouse)...
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
  // ...and where a platform makes them anyway, they carry SDL_TOUCH_MOUSEID and are dropped,
  // whichever of the pair comes first.
  const Uint32 touch = SDL_TOUCH_MOUSEID;
  // Each inner list is one frame's events. `pressedAt` is checked in the frame that reports the
  // press and `releasedAt` in the one that reports the release.
  struct Case {
    const char* name;
    std::vector<std::vector<SDL_Event>> frames;
    Vec2 pressedAt, releasedAt;
  };
  // In the last row the mouse pressed first and owns the pointer, so the touch and its twins must
  // change nothing: the press stays at (10, 20) from the top and the release waits for the real
  // mouse at (12, 24).
  const std::vector<Case> cases = {
      {"a touch, its twins after it",
       {{Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f), Mouse(SDL_MOUSEMOTION, 60, 50, touch),
         Mouse(SDL_MOUSEBUTTONDOWN, 60, 50, touch)},
        {Finger(SDL_FINGERMOTION, 3, 0.25f, 0.5f), Mouse(SDL_MOUSEMOTION, 30, 100, touch)},
        {Finger(SDL_FINGERUP, 3, 0.25f, 0.5f), Mouse(SDL_MOUSEBUTTONUP, 30, 100, touch)}},
       {kWidth * 0.5f, kHeight * 0.75f},
       {kWidth * 0.25f, kHeight * 0.5f}},
      {"a touch, its twins before it",
       {{Mouse(SDL_MOUSEMOTION, 60, 50, touch), Mouse(SDL_MOUSEBUTTONDOWN, 60, 50, touch),
         Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f)},
        {Mouse(SDL_MOUSEMOTION, 30, 100, touch), Finger(SDL_FINGERMOTION, 3, 0.25f, 0.5f)},
        {Mouse(SDL_MOUSEBUTTONUP, 30, 100, touch), Finger(SDL_FINGERUP, 3, 0.25f, 0.5f)}},
       {kWidth * 0.5f, kHeight * 0.75f},
       {kWidth * 0.25f, kHeight * 0.5f}},
      {"a touch and its twins while the mouse holds the pointer",
       {{Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)},
        {Mouse(SDL_MOUSEBUTTONDOWN, 90, 150, touch), Finger(SDL_FINGERDOWN, 3, 0.75f, 0.75f)},
        {Mouse(SDL_MOUSEBUTTONUP, 90, 150, touch), Finger(SDL_FINGERUP, 3, 0.75f, 0.75f)},
        {Mouse(SDL_MOUSEBUTTONUP, 12, 24)}},
       {10, kHeight - 20},
       {12, kHeight - 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw.Reset();
    loop.reset();
    SetUp();
    int downs = 0, ups = 0;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      for (const SDL_Event& e : c.frames[f]) EXPECT_TRUE(loop->window().HandleEvent(e, tw->input));
      tw->input.BeginFrame(static_cast<int64_t>(f));
      const Vec2 p = tw->input.current().pointerPosition;
      if (tw->input.PointerDown()) {
        ++downs;
        EXPECT_FLOAT_EQ(p.x, c.pressedAt.x);
        EXPECT_FLOAT_EQ(p.y, c.pressedAt.y);
      }
      if (tw->input.PointerUp()) {
        ++ups;
        EXPECT_FLOAT_EQ(p.x, c.releasedAt.x);
        EXPECT_FLOAT_EQ(p.y, c.releasedAt.y);
        // The release belongs to the last frame. In the mouse-held row the finger lifts at f = 2
        // of 4 frames; if that freed the pointer, 3 would not equal 4.
        EXPECT_EQ(f + 1, c.frames.size()) << "released early";
      }
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
  }
}

SDL_Event WindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

// Application events carry their meaning in the type alone, while window events share one type and
// tell themselves apart by a second code.
SDL_Event AppEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// The suspended state changes inside HandleEvent, so it is read without a BeginFrame. Each way out
// is paired with its way in, and maximising a minimised window counts as bringing it back.
TEST_F(FrontendTest, FocusMinimiseAndBackgroundEventsSuspendTheGame) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool suspended;
  };
  const std::vector<Case> cases = {
      {"focus lost", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, true},
      {"focus back", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, false},
      {"minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, true},
      {"restored", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)}, false},
      {"maximised from the taskbar",
       {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_MAXIMIZED)},
       false},
      {"to the background", {AppEvent(SDL_APP_WILLENTERBACKGROUND)}, true},
      {"back to the foreground", {AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND)}, false},
      {"moved and resized windows play on",
       {WindowEvent(SDL_WINDOWEVENT_MOVED), WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw.Reset();
    loop.reset();
    SetUp();
    for (const SDL_Event& e : c.events) EXPECT_TRUE(loop->window().HandleEvent(e, tw->input));
    EXPECT_EQ(loop->window().suspend().suspended(), c.suspended);
  }
}

TEST_F(FrontendTest, ASuspensionEndsTheGestureInProgress) {
  GameWindow& w = loop->window();
  EXPECT_TRUE(w.HandleEvent(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), tw->input));
  tw->input.BeginFrame(0);
  EXPECT_TRUE(tw->input.PointerDown());
  // The finger lifts while another app has the screen: its release never comes.
  EXPECT_TRUE(w.HandleEvent(AppEvent(SDL_APP_WILLENTERBACKGROUND), tw->input));
  // The suspension itself must make the release, at the finger's last position, or the game would
  // go on holding a pointer that nobody lifts.
  tw->input.BeginFrame(1);
  EXPECT_TRUE(tw->input.PointerUp());
  EXPECT_FLOAT_EQ(tw->input.current().pointerPosition.x, kWidth * 0.5f);
  EXPECT_TRUE(w.HandleEvent(AppEvent(SDL_APP_DIDENTERFOREGROUND), tw->input));
  // A new touch is the pointer again.
  EXPECT_TRUE(w.HandleEvent(Finger(SDL_FINGERDOWN, 6, 0.25f, 0.25f), tw->input));
  tw->input.BeginFrame(2);
  EXPECT_TRUE(tw->input.PointerDown());
  EXPECT_FLOAT_EQ(tw->input.current().pointerPosition.x, kWidth * 0.25f);
}

TEST_F(FrontendTest, KeysAndClose) {
  GameWindow& w = loop->window();
  EXPECT_TRUE(w.HandleEvent(KeyPress(SDLK_c), tw->input));
  EXPECT_TRUE(w.HandleEvent(KeyPress(SDLK_SPACE, /*repeat=*/true), tw->input));
  tw->input.BeginFrame(0);
  EXPECT_TRUE(tw->input.KeyDown(Key::C));
  EXPECT_FALSE(tw->input.KeyDown(Key::Space)) << "a held key's repeats are not presses";

  // Both the window's close button and SDL_QUIT make HandleEvent return false, the caller's sign
  // to stop.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_FALSE(w.HandleEvent(close, tw->input));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(w.HandleEvent(quit, tw->input));
}

// A desktop window is only ever narrowed, to 9:16 of its height. For 1000 x 1000 that is 562.5,
// rounded to 563, and the left margin (1000 - 563) / 2 = 218.5 drops to 218. A window already that
// narrow keeps its full width.
TEST(GameArea, ADesktopWindowWiderThanAPhoneShowsACentredColumn) {
  struct Case {
    int w, h;
    WindowLayout layout;
    GameArea area;
  };
  const Case cases[] = {
      {1920, 1080, WindowLayout::Desktop, {656, 0, 608, 1080}},  // 1080 * 9 / 16 = 607.5
      {1000, 1000, WindowLayout::Desktop, {218, 0, 563, 1000}},  // square: still a column
      {540, 960, WindowLayout::Desktop, {0, 0, 540, 960}},       // a phone's shape already
      {540, 1200, WindowLayout::Desktop, {0, 0, 540, 1200}},     // taller than a phone: all of it
      {2400, 1080, WindowLayout::Phone, {0, 0, 2400, 1080}},     // a phone on its side: the game asks to turn it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(GameLoop::AreaOf(c.w, c.h, c.layout), c.area);
  }
}

// The world sees the column as its screen, the sides show the backdrop, and the pointer
// lands in the column's pixels: a press beside it misses the game, a drag out of it stays
// on its edge.
TEST_F(FrontendTest, ADesktopWindowDrawsAndPointsInsideItsColumn) {
  constexpr int W = 400, H = 200;
  // Dropped before the new loop is built; assigning alone would have both loops alive for a
  // moment.
  loop.reset();
  loop = std::make_unique<GameLoop>(*tw, &source);
  WindowSettings s;
  s.width = W;
  s.height = H;
  s.offscreen = true;
  s.layout = WindowLayout::Desktop;
  ASSERT_TRUE(test::Ok(loop->Open(s)));
  AddCamera({0, 0, -6}, {0, 0, 0});
  const Screenshot shot = Shoot();
  const GameArea a = loop->area();
  // 200 * 9 / 16 = 112.5 rounds to 113, and (400 - 113) / 2 = 143.5 drops to 143.
  ASSERT_EQ(a, (GameArea{143, 0, 113, 200}));
  EXPECT_EQ(tw->screen.width, a.width);
  EXPECT_EQ(tw->screen.height, a.height);
  // Samples sit right on both sides of each edge: columns 142 and 256 are backdrop, 143 and 255
  // already sky, so a column off by one pixel shows.
  for (int x : {0, a.x - 1, a.x + a.width, W - 1}) EXPECT_TRUE(Near(shot.At(x, H / 2), GameLoop::kBackdrop, 0.02f));
  for (int x : {a.x, a.x + a.width / 2, a.x + a.width - 1}) EXPECT_TRUE(Near(shot.At(x, H / 2), kSky, 0.02f));

  GameWindow& w = loop->window();
  Input& in = tw->input;
  EXPECT_TRUE(w.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 20, 50), in));  // beside the column
  in.BeginFrame(0);
  EXPECT_FALSE(in.PointerDown());
  // Ends the missed press, so that the next one starts a gesture of its own.
  EXPECT_TRUE(w.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 20, 50), in));
  EXPECT_TRUE(w.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, a.x + 10, 50), in));
  in.BeginFrame(1);
  EXPECT_TRUE(in.PointerDown());
  // The column's left edge is taken off x: 153 in the window is 10 in the game. The y needs only
  // the flip, as the column has the window's full height.
  EXPECT_FLOAT_EQ(in.current().pointerPosition.x, 10);
  EXPECT_FLOAT_EQ(in.current().pointerPosition.y, H - 50);
  EXPECT_TRUE(w.HandleEvent(Mouse(SDL_MOUSEMOTION, W - 5, 50), in));  // dragged out to the right
  in.BeginFrame(2);
  EXPECT_TRUE(in.PointerHeld());
  // Window x 395 would be 252 in the column; it is held at the last pixel, 112.
  EXPECT_FLOAT_EQ(in.current().pointerPosition.x, a.width - 1);
  EXPECT_TRUE(w.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, W - 5, 50), in));
  in.BeginFrame(3);
  EXPECT_TRUE(in.PointerUp());
  // Finger fractions span the whole window, not the column: 0.05 * 400 = 20, left of 143.
  EXPECT_TRUE(w.HandleEvent(Finger(SDL_FINGERDOWN, 3, 0.05f, 0.5f), in));  // a finger beside it
  in.BeginFrame(4);
  EXPECT_FALSE(in.PointerDown());
  EXPECT_FALSE(in.PointerHeld());

  // Dragged upright, the game takes the whole window; dragged wide again, a column.
  struct Resize {
    int w, h;
    GameArea area;
  };
  // At 200 x 400 a 9:16 column would be 225 wide, more than the window, so the area is all of it.
  // At 800 x 300 it is 168.75, rounded to 169, with 315 to its left.
  for (const Resize& r : {Resize{200, 400, {0, 0, 200, 400}}, Resize{800, 300, {315, 0, 169, 300}}}) {
    w.SetSize(r.w, r.h);
    // A frame is drawn before the area and the world's screen size are read, and the size is
    // asserted before any pixel is looked up in it.
    const Screenshot resized = Shoot();
    ASSERT_EQ(resized.width, r.w) << "the offscreen drawable follows the window";
    EXPECT_EQ(loop->area(), r.area);
    EXPECT_EQ(tw->screen.width, r.area.width);
    EXPECT_EQ(tw->screen.height, r.area.height);
    EXPECT_TRUE(Near(resized.At(r.area.x + r.area.width / 2, r.h / 2), kSky, 0.02f));
  }
}

// Quit takes effect through the next Frame call, whose false ends the loop.
TEST_F(FrontendTest, GameQuitEndsTheLoop) {
  AddCamera({0, 0, -6}, {0, 0, 0});
  EXPECT_TRUE(loop->Frame(TestWorld::kDt));
  tw->app().Quit();
  EXPECT_FALSE(loop->Frame(TestWorld::kDt));
}

}  // namespace
}  // namespace hue::test
