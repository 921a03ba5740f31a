#pragma once
// The page's events for the world: the one pointer (the first finger, or the primary
// mouse button when no finger is down: a touch handler that takes its event stops the
// browser from also sending the mouse events it would fake), in drawable pixels with
// the origin at the bottom left; the keys the game knows; and focus and visibility,
// which suspend the game as the window's focus and minimising do. Every event is also
// recorded with the frame it reaches the world in, in the headless runner's input
// script format, so a play in the browser replays anywhere.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/gl/SuspendState.h"
#include "platform/base/Json.h"
#include "platform/base/Math.h"

namespace hue {

class World;

class WebInput {
 public:
  // Listens on the canvas with the CSS selector `canvas` (which must outlive this) and
  // feeds the world's input.
  WebInput(const char* canvas, World& world);
  ~WebInput();
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;

  // Drawable pixels per CSS pixel, and the drawable height, for the coordinates.
  void SetScale(float scale, int drawableHeight) {
    scale_ = scale;
    height_ = drawableHeight;
  }
  SuspendState& suspend() { return suspend_; }
  const char* canvas() const { return canvas_; }
  // The play so far as an input script ({"events": [...]}, one entry per event).
  const Json& recording() const { return recording_; }
  // Called inside the page's own handler of each press (true) and release (false) of
  // the pointer, after the world has been told, with the point in drawable pixels: what
  // a browser allows only during a tap (opening a tab) is done there.
  std::function<void(Vec2 pos, bool pressed)> onPointer;

  // The event handlers (public for the C callbacks).
  bool OnTouch(int type, int numTouches, const long* ids, const long* xs, const long* ys, const int* changed);
  bool OnMouse(int type, int button, long x, long y);
  void OnSuspend(SuspendState::Event e);
  bool OnKey(const char* code);

 private:
  Vec2 ToDrawable(long cssX, long cssY) const;
  void Record(const char* pointer, const Vec2* pos);
  void RecordKey(const char* key);

  const char* canvas_;
  World& world_;
  Json recording_ = Json::object({{"events", Json::array()}});
  SuspendState suspend_;
  float scale_ = 1;
  int height_ = 0;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  long finger_ = 0;
};

}  // namespace hue
