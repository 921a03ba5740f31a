#pragma once
// Runs a world in the window: each frame pumps the events into the world's input,
// sets World::screen to the drawable size, steps the world and draws it, the scene
// first and the UI on top; the world's mixer plays through the audio device. While
// the game is suspended (focus lost, minimised, in the background) no game time
// passes and the audio pauses: one frame shows the pause overlay, then nothing is
// drawn until the game is back, where it goes on from the frame it stopped at.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/gl/PauseOverlay.h"
#include "frontend/gl/SceneRenderer.h"
#include "frontend/gl/UiRenderer.h"
#include "frontend/sdl/AudioDevice.h"
#include "frontend/sdl/GameWindow.h"
#include "frontend/sdl/OffscreenTarget.h"
#include "frontend/sdl/Screenshot.h"
#include "platform/services/Input.h"

namespace hue {

class AssetSource;
class World;

// Where one frame's wall time went, in seconds.
struct FrameTiming {
  double world = 0;   // World::Step
  double scene = 0;   // the 3D scene drawn
  double ui = 0;      // the UI drawn on top
  double finish = 0;  // waiting for GL to finish (off screen) or to present
  double total() const { return world + scene + ui + finish; }
};

class GameLoop {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr float kFixedDt = 1.0f / 60.0f;
  // Longest frame time handed to the world, so a stall (a dragged window, a debugger)
  // does not throw the game forward.
  static constexpr float kMaxDt = 0.1f;

  // Shader files come from `shaders` (may be null); both must outlive the loop.
  GameLoop(World& world, const AssetSource* shaders);
  ~GameLoop();

  // Opens the window; a window on screen (not `offscreen`) also opens the audio output.
  Status Open(const WindowSettings& settings);

  // One frame of `dt` seconds; false once the window was closed or the game asked to quit.
  // The first frame after a suspension plays the dt of the last frame before it.
  bool Frame(float dt);
  // Frames with the time from SDL's clock until the window closes or the game quits.
  void Run();
  // `frames` frames at a fixed dt drawn off screen; the last picture comes back (while
  // suspended, the pause overlay drawn when the suspension began).
  Result<Screenshot> Capture(int frames, float dt);

  // From now on notes the session as an input script (call before the first frame): the
  // events that reach the world, each frame's dt and the screen's size, so a replay steps
  // as this session did. A script set on the world's input that carries frame times and a
  // screen is replayed the same way here: its dt and its screen size win.
  void Record();
  const InputScript* recording() const { return recording_.get(); }
  // While set, every frame that steps the world adds its timing to `into`.
  void MeasureFrames(std::vector<FrameTiming>* into) { timings_ = into; }

  // Where the game goes in a drawable of `width` x `height`: all of it, or, in the
  // desktop layout, a centred column of a phone's shape when the drawable is wider.
  static constexpr float kColumnAspect = 9.0f / 16.0f;
  static GameArea AreaOf(int width, int height, WindowLayout layout);
  // The sides beside the column: the deep blue of the sea at dusk.
  static constexpr Color kBackdrop{0.10f, 0.20f, 0.29f, 1};
  // The game's part of the drawable in the last frame drawn.
  const GameArea& area() const { return area_; }

  // The size the 3D scene is drawn at in a drawable of `width` x `height`: the same,
  // or the same shape scaled down to at most `maxPixels` (0: no limit).
  static void SceneSize(int width, int height, float maxPixels, int& sceneWidth, int& sceneHeight);
  // Draws the world as it stands, without stepping it, off screen as on a screen of
  // `width` x `height` (laid out and seen at that size), with GL finished: one frame
  // measured at several screen sizes side by side. The screen is put back after.
  Result<FrameTiming> DrawAt(int width, int height);
  // The render scale's budget (WindowSettings::sceneMaxPixels) from now on.
  void SetSceneMaxPixels(float maxPixels) { sceneMaxPixels_ = maxPixels; }
  // The scene's size in the last DrawAt.
  int measuredSceneWidth() const { return measuredSceneW_; }
  int measuredSceneHeight() const { return measuredSceneH_; }
  // The scene's size in the last frame drawn.
  int sceneWidth() const { return sceneW_; }
  int sceneHeight() const { return sceneH_; }

  GameWindow& window() { return window_; }
  SceneRenderer* renderer() { return renderer_.get(); }
  UiRenderer* ui() { return ui_.get(); }
  PauseOverlay* overlay() { return overlay_.get(); }
  AudioDevice& audio() { return audio_; }
  bool suspended() { return window_.suspend().suspended(); }
  // Frames that drew something, and frames that stepped the world, since Open.
  int64_t framesDrawn() const { return framesDrawn_; }
  int64_t framesPlayed() const { return framesPlayed_; }

 private:
  // One frame; an error when it could not be drawn. `running_` says whether to go on.
  Status Step(float dt, bool offscreen);
  // Draws scene and UI into `frameBuffer` (w x h); the scene's and the UI's times go to
  // `timing`, measured on from `t0`.
  Status Draw(int w, int h, GLuint frameBuffer, FrameTiming& timing, Clock::time_point& t0);

  World& world_;
  const AssetSource* shaders_;
  GameWindow window_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<PauseOverlay> overlay_;
  std::unique_ptr<OffscreenTarget> target_;
  std::unique_ptr<OffscreenTarget> sceneTarget_;  // the scene at its lower resolution
  // DrawAt's frames and scene targets, by size.
  std::map<std::pair<int, int>, std::unique_ptr<OffscreenTarget>> sizedTargets_, sizedSceneTargets_;
  float sceneMaxPixels_ = 0;
  WindowLayout layout_ = WindowLayout::Phone;
  GameArea area_;
  int sceneW_ = 0, sceneH_ = 0;
  int measuredSceneW_ = 0, measuredSceneH_ = 0;
  AudioDevice audio_;
  bool running_ = true;
  bool hasPicture_ = false;      // the off-screen target holds a drawn frame
  bool soundsPrepared_ = false;  // the scene's clips are being synthesized on the audio side
  float lastDt_ = kFixedDt;      // of the last frame played
  int64_t framesDrawn_ = 0, framesPlayed_ = 0;
  std::unique_ptr<InputScript> recording_;
  int recordedW_ = 0, recordedH_ = 0;  // the screen last noted in the recording
  std::vector<FrameTiming>* timings_ = nullptr;
};

}  // namespace hue
