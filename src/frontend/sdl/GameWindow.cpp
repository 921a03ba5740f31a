/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into calls on Input. Open may
 * try the offscreen driver first and then the default one, each through TryOpen, which undoes a
 * failed attempt with Close. Events run from PumpEvents through HandleEvent; mouse positions pass
 * through ToDrawable, touches are scaled in place, and both then go through ToArea. mouseDown_ and
 * fingerDown_ are never both true, so one source holds the pointer at a time, and Suspend ends
 * whichever gesture is in progress.
 */
#include "frontend/sdl/GameWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/services/Input.h"

namespace hue {

namespace {
// A variable that is set but empty counts as no display.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}
}  // namespace

GameWindow::~GameWindow() { Close(); }

Status GameWindow::Open(const WindowSettings& settings) {
  Close();
  // One gesture arrives once: no mouse events made from touches, nor touches from the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::string offscreenError;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  // An SDL_VIDEODRIVER set in the environment wins: the offscreen driver is then not forced, and
  // the default attempt below follows the variable.
  if (settings.offscreen && !HasDisplay() && !(chosen && *chosen)) {
    Status offscreen = TryOpen(settings, "offscreen");
    if (offscreen) return offscreen;
    offscreenError = "offscreen driver: " + offscreen.error().message + "; ";
  }
  // If both attempts fail, the message carries both reasons, the offscreen one first.
  if (Status opened = TryOpen(settings, nullptr); !opened) return Error{offscreenError + opened.error().message};
  // SDL can start on a driver that shows nothing, so a successful TryOpen is not enough when a
  // visible window was asked for.
  if (!settings.offscreen && (driver_ == "offscreen" || driver_ == "dummy")) {
    Error none{"no display (only SDL's " + driver_ + " video driver is available)"};
    Close();
    return none;
  }
  return {};
}

// One attempt with the named driver, or SDL's own choice when it is null. Every failure after
// video has started goes through Close, so the next attempt starts SDL video afresh and can pick
// another driver.
Status GameWindow::TryOpen(const WindowSettings& settings, const char* driver) {
  if (driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  } else {
    // Drops an "offscreen" hint left by an earlier attempt, which would otherwise decide the
    // driver again.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error{std::string("cannot start SDL video: ") + SDL_GetError()};
  videoUp_ = true;
  const char* current = SDL_GetCurrentVideoDriver();
  driver_ = current ? current : "";

  // SDL reads these attributes when it creates the window and the context, so they are set before
  // both; the reset clears whatever an earlier attempt asked for.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      settings.glEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, settings.glEs ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= settings.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  int w = settings.width > 0 ? settings.width : 540, h = settings.height > 0 ? settings.height : 960;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    // The message is built before Close, whose SDL calls could replace the text SDL_GetError
    // returns.
    Error failed{std::string("cannot open a window (") + driver_ + "): " + SDL_GetError()};
    Close();
    return failed;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Error failed{std::string("cannot make an ") + (settings.glEs ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context (" +
                 driver_ + "): " + SDL_GetError()};
    Close();
    return failed;
  }
  // Needs a current context to look functions up in; SDL_GL_CreateContext has just made this one
  // current.
  if (Status loaded = gl_.Load(&SDL_GL_GetProcAddress); !loaded) {
    Close();
    return loaded;
  }
  GLint major = 0, minor = 0;
  gl_.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl_.GetIntegerv(GL_MINOR_VERSION, &minor);
  // Compares versions as two digits: 3.2 gives 32 and fails the desktop's 33, 4.1 gives 41 and
  // passes. If the queries leave the zeros in place, the context is refused too.
  if (major * 10 + minor < (settings.glEs ? 30 : 33)) {
    Close();
    return Error{"OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is too old"};
  }
  // An offscreen window never waits for the display's refresh, whatever vsync says.
  SDL_GL_SetSwapInterval(settings.vsync && !settings.offscreen ? 1 : 0);
  // Close leaves these as they were, so a reopened window must not inherit a half-finished gesture
  // or a suspended state. The pointer area is kept.
  mouseDown_ = fingerDown_ = false;
  suspend_ = SuspendState{};
  return {};
}

// Tears down in reverse order of creation: context, window, then video. Each handle is checked and
// cleared, so it may run after a partial TryOpen or several times over. driver_ keeps its last
// name.
void GameWindow::Close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
  gl_ = GlApi{};
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoUp_ = false;
}

void GameWindow::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

// Scales each axis by drawable over window size and flips y. With a 540 x 960 window and a 1080 x
// 1920 drawable, (100, 200) becomes (200, 1920 - 400) = (200, 1520). Without a usable window size
// the point comes back unscaled and unflipped.
Vec2 GameWindow::ToDrawable(float windowX, float windowY) const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  DrawableSize(dw, dh);
  if (ww <= 0 || wh <= 0) return {windowX, windowY};
  float sx = static_cast<float>(dw) / static_cast<float>(ww), sy = static_cast<float>(dh) / static_cast<float>(wh);
  return {windowX * sx, static_cast<float>(dh) - windowY * sy};
}

// Drains the queue even after a close request, so events behind it still reach the input.
bool GameWindow::PumpEvents(Input& input) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!HandleEvent(e, input)) open = false;
  return open;
}

bool GameWindow::HandleEvent(const SDL_Event& e, Input& input) {
  int dw = 0, dh = 0;
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Suspend(SuspendState::Event::FocusLost, input);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Suspend(SuspendState::Event::FocusGained, input);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          Suspend(SuspendState::Event::Minimised, input);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:  // straight from the taskbar to full size
          Suspend(SuspendState::Event::Restored, input);
          break;
        default:
          break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      Suspend(SuspendState::Event::WillEnterBackground, input);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      Suspend(SuspendState::Event::DidEnterForeground, input);
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_) break;
      Vec2 p = ToDrawable(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // A press beside the area leaves mouseDown_ false, so its release is ignored as well.
      if (!ToArea(p)) break;
      mouseDown_ = true;
      input.PressPointer(p);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      // Without an accepted press there is nothing to release; this also drops the late button-up
      // of a gesture Suspend has already ended.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      Vec2 p = ToDrawable(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // The result is ignored on purpose: a release beside the area still ends the gesture, at the
      // nearest point inside it.
      ToArea(p);
      input.ReleasePointer(p);
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) break;
      Vec2 p = ToDrawable(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      // Hovering beside the game is not seen; a drag goes on along the edge.
      if (ToArea(p) || mouseDown_) input.MovePointer(p);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Only the finger that went down first, while nothing else held the pointer, is the pointer.
      DrawableSize(dw, dh);
      // Touch positions arrive as fractions of the window from the top left, so they scale
      // straight to drawable pixels: (0.5, 0.25) on 1080 x 1920 is (540, 1440).
      Vec2 p{e.tfinger.x * static_cast<float>(dw), (1.0f - e.tfinger.y) * static_cast<float>(dh)};
      const bool inside = ToArea(p);
      if (e.type == SDL_FINGERDOWN) {
        if (fingerDown_ || mouseDown_ || !inside) break;
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
      } else if (!fingerDown_ || e.tfinger.fingerId != finger_) {
        break;
      }
      if (e.type == SDL_FINGERDOWN) {
        input.PressPointer(p);
      } else if (e.type == SDL_FINGERMOTION) {
        input.MovePointer(p);
      } else {
        fingerDown_ = false;
        input.ReleasePointer(p);
      }
      break;
    }
    case SDL_KEYDOWN:
      // A held key counts as one press.
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_c) input.PressKey(Key::C);
      if (e.key.keysym.sym == SDLK_SPACE) input.PressKey(Key::Space);
      if (e.key.keysym.sym == SDLK_ESCAPE) input.PressKey(Key::Escape);
      break;
    default:
      break;
  }
  return true;
}

// Acts only when Feed returns true and the state is then suspended, so an event that resumes the
// game leaves the pointer alone.
void GameWindow::Suspend(SuspendState::Event e, Input& input) {
  if (!suspend_.Feed(e) || !suspend_.suspended()) return;
  // The gesture in progress ends here: its release may never come (the finger lifts
  // while another app has the screen), and a stuck pointer would block every later one.
  if (mouseDown_ || fingerDown_) input.ReleasePointer();
  mouseDown_ = fingerDown_ = false;
}

// Moves p into the area's own pixels and clamps it there even when it returns false, which is what
// keeps drags on the edge. In an area at x 420 and 608 wide, x 400 becomes -20, is clamped to 0
// and reported outside; x 1028 becomes 608 and is clamped to 607, also outside. An empty area
// leaves p untouched and accepts it.
bool GameWindow::ToArea(Vec2& p) const {
  if (area_.width <= 0 || area_.height <= 0) return true;
  p.x -= static_cast<float>(area_.x);
  p.y -= static_cast<float>(area_.y);
  const float w = static_cast<float>(area_.width), h = static_cast<float>(area_.height);
  const bool inside = p.x >= 0 && p.x < w && p.y >= 0 && p.y < h;
  p.x = Clamp(p.x, 0.0f, w - 1);
  p.y = Clamp(p.y, 0.0f, h - 1);
  return inside;
}

void GameWindow::SetSize(int width, int height) {
  if (window_) SDL_SetWindowSize(window_, width, height);
}

void GameWindow::Present() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace hue
