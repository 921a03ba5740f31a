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

  // Window coordinates (origin top left) to drawable pixels (origin bottom left).
  Vec2 ToDrawable(float windowX, float windowY) const;

  SuspendState& suspend() { return suspend_; }

 private:
  Status TryOpen(const WindowSettings& settings, const char* driver);
  void Suspend(SuspendState::Event e, Input& input);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  GlApi gl_;
  std::string driver_;
  bool videoUp_ = false;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  int64_t finger_ = 0;
  SuspendState suspend_;
};

}  // namespace hue
