#pragma once
// Runs a world in the window: each frame pumps the events into the world's input,
// sets World::screen to the drawable size, steps the world and draws it.
#include <memory>
#include <string>

#include "frontend/GameWindow.h"
#include "frontend/OffscreenTarget.h"
#include "frontend/SceneRenderer.h"
#include "frontend/Screenshot.h"

namespace hue {

class AssetSource;
class World;

class GameLoop {
 public:
  static constexpr float kFixedDt = 1.0f / 60.0f;
  // Longest frame time handed to the world, so a stall (a dragged window, a debugger)
  // does not throw the game forward.
  static constexpr float kMaxDt = 0.1f;

  // Shader files come from `shaders` (may be null); both must outlive the loop.
  GameLoop(World& world, const AssetSource* shaders);
  ~GameLoop();

  bool Open(const WindowSettings& settings, std::string& error);

  // One frame of `dt` seconds; false once the window was closed or the game asked to quit.
  bool Frame(float dt);
  // Frames with the time from SDL's clock until the window closes or the game quits.
  void Run();
  // `frames` frames at a fixed dt drawn off screen; the last one comes back in `out`.
  bool Capture(int frames, float dt, Screenshot& out, std::string& error);

  GameWindow& window() { return window_; }
  SceneRenderer* renderer() { return renderer_.get(); }

 private:
  // One frame; false when it could not be drawn. `running_` says whether to go on.
  bool Step(float dt, bool offscreen, std::string& error);

  World& world_;
  const AssetSource* shaders_;
  GameWindow window_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<OffscreenTarget> target_;
  bool running_ = true;
  bool drawn_ = false;  // the last Step drew a frame
};

}  // namespace hue
