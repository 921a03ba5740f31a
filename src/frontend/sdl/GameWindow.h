#pragma once
// The SDL2 window with its OpenGL 3.3 core context, and the events it turns into the
// world's input: the one pointer (left mouse button or the first finger, never both
// for one gesture), in drawable pixels with the origin at the bottom left, and keys.
// Focus, minimise and background events go to its suspend state.
#include <cstdint>
#include <string>

#include "frontend/gl/GlApi.h"
#include "frontend/gl/SuspendState.h"
#include "platform/base/Math.h"

struct SDL_Window;
union SDL_Event;

namespace hue {

class Input;

// How the game fills its drawable. A phone's screen is the game's whole: held sideways, the
// game itself asks to turn it. A desktop window is any shape the player drags it to: one
// wider than a phone shows the game in a centred column of a phone's shape (9:16), the
// sides in a backdrop, the pointer mapped into the column.
enum class WindowLayout { Phone, Desktop };

struct WindowSettings {
  int width = 540;  // window size in screen units; portrait 9:16 by default
  int height = 960;
  std::string title = "Hue Rush";
  // For captures: the window stays hidden and, with no display set, SDL's offscreen
  // driver (EGL, software GL where there is no GPU) is tried before the default one.
  bool offscreen = false;
  bool vsync = true;
  // An OpenGL ES 3.0 context instead, to check shaders the way the web build sees them.
  bool glEs = false;
  // A window larger than this many pixels draws its 3D scene at this many (same shape)
  // and scales it up, the UI over it at full resolution: a phone's 1080 x 2400 screen
  // costs the scene what about 600 x 1330 does. 0 draws the scene at full resolution.
  float sceneMaxPixels = 0.8e6f;
  // The game's executable opens a desktop window; tests take the phone's screen unless
  // they ask for the desktop.
  WindowLayout layout = WindowLayout::Phone;
};

// The part of a drawable the game is drawn in, in pixels with the origin at the bottom left.
struct GameArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GameArea&) const = default;
};

class GameWindow {
 public:
  GameWindow() = default;
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Opens the window and its context; the error says why not. Without `offscreen`,
  // a video driver that has no display (offscreen, dummy) counts as a failure.
  Status Open(const WindowSettings& settings);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  const GlApi& gl() const { return gl_; }
  const std::string& videoDriver() const { return driver_; }
  // The size in pixels GL draws at (larger than the window on high-DPI screens).
  void DrawableSize(int& width, int& height) const;

  // Feeds the waiting events into `input`; false once the window was asked to close.
  bool PumpEvents(Input& input);
  // Handles one event; exposed so tests can drive the pointer rules.
  bool HandleEvent(const SDL_Event& e, Input& input);
  void Present();
  // Resizes the window as a player's drag would (its drawable follows); the game follows
  // from the next frame.
  void SetSize(int width, int height);

  // Window coordinates (origin top left) to drawable pixels (origin bottom left).
  Vec2 ToDrawable(float windowX, float windowY) const;
  // The pointer reaches the world in the pixels of this part of the drawable: a press
  // beside it misses the game, and a gesture begun in it stays in it to its release.
  // Empty (the default): the whole drawable.
  void SetPointerArea(const GameArea& area) { area_ = area; }

  SuspendState& suspend() { return suspend_; }

 private:
  Status TryOpen(const WindowSettings& settings, const char* driver);
  void Suspend(SuspendState::Event e, Input& input);
  // A drawable pixel in the pointer area's pixels; false when it lies beside the area.
  bool ToArea(Vec2& p) const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  GlApi gl_;
  std::string driver_;
  bool videoUp_ = false;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  int64_t finger_ = 0;
  SuspendState suspend_;
  GameArea area_;
};

}  // namespace hue
