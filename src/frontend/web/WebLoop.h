#pragma once
// Runs a world on the page: the canvas follows its CSS size at the device's pixel ratio
// (capped, so a phone's fill rate holds the frame rate); the world steps at a fixed
// 1/60 s, as many steps as the page's time asks for (so a play replays step for step
// in the headless runner), and each animation frame draws it, the scene first and the
// UI on top; the mixer plays through Web Audio. While the page is hidden or has lost focus no game time
// passes and the audio pauses: one frame shows the pause overlay, then nothing is
// drawn until the game is back, where it goes on from the frame it stopped at. The same
// holds while the page shows a screen over the game: the graphics context is lost (the
// world is kept, and every GPU resource is made anew from it when the context comes
// back), or the phone is on its side.
#include <memory>
#include <string>

#include "frontend/gl/PauseOverlay.h"
#include "frontend/gl/SceneRenderer.h"
#include "frontend/gl/UiRenderer.h"
#include "frontend/web/WebAudio.h"
#include "frontend/web/WebGl.h"
#include "frontend/web/WebInput.h"

namespace hue {

class AssetSource;
class World;

class WebLoop {
 public:
  static constexpr float kFixedDt = 1.0f / 60.0f;
  static constexpr float kMaxDt = 0.1f;  // a stall does not throw the game forward
  static constexpr int kMaxStepsPerFrame = 6;
  // Most pixels drawn per frame: about a 600 × 1300 portrait screen.
  static constexpr double kMaxPixels = 0.8e6;

  // Shader files come from `shaders`; both must outlive the loop.
  WebLoop(World& world, const AssetSource* shaders, const char* canvas);
  ~WebLoop();

  // The WebGL2 context, the renderers and the audio; the error says why not.
  Status Open();
  // Sizes the canvas and the world's screen to the page (before the scene starts, too).
  void FitCanvas();
  // One animation frame at page time `nowMs`.
  void Frame(double nowMs);

  WebInput& input() { return input_; }
  // Steps no game time but goes on drawing (the browser test compares two frames).
  void SetHeld(bool held) { held_ = held; }
  bool contextLost() const { return contextLost_; }
  void OnContextLost();
  void OnContextRestored();
  float pixelScale() const { return scale_; }
  int64_t framesDrawn() const { return framesDrawn_; }
  int64_t framesPlayed() const { return framesPlayed_; }

 private:
  World& world_;
  const AssetSource* shaders_;
  const char* canvas_;
  WebGl gl_;
  WebInput input_;
  WebAudio audio_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<PauseOverlay> overlay_;
  int width_ = 0, height_ = 0;
  float scale_ = 1;
  double lastMs_ = -1;
  double owed_ = 0;  // page time not yet stepped, in seconds
  int64_t framesDrawn_ = 0, framesPlayed_ = 0;
  bool held_ = false;
  bool contextLost_ = false;
  bool screened_ = false;  // a page screen covered the game since the last played frame

  void MakeRenderers();
};

}  // namespace hue
