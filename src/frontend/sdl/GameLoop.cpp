#include "frontend/sdl/GameLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/content/AssetLibrary.h"
#include "platform/core/World.h"

namespace hue {

namespace {
double Since(GameLoop::Clock::time_point& t0) {
  const GameLoop::Clock::time_point t1 = GameLoop::Clock::now();
  const double s = std::chrono::duration<double>(t1 - t0).count();
  t0 = t1;
  return s;
}
}  // namespace

GameLoop::GameLoop(World& world, const AssetSource* shaders) : world_(world), shaders_(shaders) {}

void GameLoop::Record() {
  recording_ = std::make_unique<InputScript>();
  world_.input.Record(recording_.get());
}

GameLoop::~GameLoop() {
  // The world keeps no pointer to a recording that goes with the loop.
  if (recording_) world_.input.Record(nullptr);
  audio_.Close();
  // GL objects go before their context.
  sizedTargets_.clear();
  sizedSceneTargets_.clear();
  sceneTarget_.reset();
  target_.reset();
  overlay_.reset();
  ui_.reset();
  renderer_.reset();
  window_.Close();
}

Status GameLoop::Open(const WindowSettings& settings) {
  audio_.Close();
  sizedTargets_.clear();
  sizedSceneTargets_.clear();
  sceneTarget_.reset();
  target_.reset();
  overlay_.reset();
  ui_.reset();
  renderer_.reset();
  if (Status opened = window_.Open(settings); !opened) return opened;
  sceneMaxPixels_ = settings.sceneMaxPixels;
  layout_ = settings.layout;
  area_ = {};
  window_.SetPointerArea(area_);
  renderer_ = std::make_unique<SceneRenderer>(window_.gl(), shaders_, world_.log);
  ui_ = std::make_unique<UiRenderer>(window_.gl(), shaders_, world_.log);
  overlay_ = std::make_unique<PauseOverlay>(window_.gl(), renderer_->shaders(), renderer_->textures(), world_.log);
  world_.log.Info("window: " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + " on " +
                  window_.videoDriver() + ", " + reinterpret_cast<const char*>(window_.gl().GetString(GL_RENDERER)));
  // Captures stay silent, so the same command gives the same run on any machine.
  if (!settings.offscreen) {
    if (Status audio = audio_.Open(Mixer::SharedOf(world_), world_.log); !audio)
      world_.log.Warning("audio: " + audio.error().message);
  }
  soundsPrepared_ = false;
  hasPicture_ = false;
  lastDt_ = kFixedDt;
  framesDrawn_ = framesPlayed_ = 0;
  return {};
}

Status GameLoop::Step(float dt, bool offscreen) {
  int w = 0, h = 0;
  window_.DrawableSize(w, h);
  // The pointer lands in the game's part of the drawable as it is now; a resize among
  // these events shows from the next frame on.
  if (w > 0 && h > 0) window_.SetPointerArea(AreaOf(w, h, layout_));
  running_ = window_.PumpEvents(world_.input);
  SuspendState& suspend = window_.suspend();
  const SuspendState::Frame frame = suspend.NextFrame();
  const bool silent = frame != SuspendState::Frame::Play;
  if (audio_.paused() != silent) audio_.SetPaused(silent);
  // A suspended game may be ended without a word: the record goes to disk now.
  if (frame == SuspendState::Frame::Overlay) world_.store().Flush();
  if (frame == SuspendState::Frame::Idle) return {};
  if (!soundsPrepared_ && audio_.isOpen() && world_.assets) {
    // The scene's sounds are known once it is made: they are synthesized on the audio
    // device's side while the first frames play.
    soundsPrepared_ = true;
    auto clips = world_.assets->All<AudioClip>();
    audio_.Prepare({clips.begin(), clips.end()});
  }

  window_.DrawableSize(w, h);
  if (w > 0 && h > 0) {
    area_ = AreaOf(w, h, layout_);
    window_.SetPointerArea(area_);
    world_.screen.width = area_.width;
    world_.screen.height = area_.height;
  }
  FrameTiming timing;
  Clock::time_point t0 = Clock::now();
  if (frame == SuspendState::Frame::Play) {
    // Back from a suspension, the time measured was the time away: play on at the old pace.
    if (suspend.resumed()) dt = lastDt_;
    // A recorded session replays at its own pace on its own screen.
    const InputScript& script = world_.input.script();
    const int64_t number = world_.time.frameCount;
    dt = script.FrameTime(number, dt);
    script.ApplyScreen(number, world_.screen);
    if (recording_) {
      recording_->AddFrameTime(dt);
      if (!recording_->hasScreen() || world_.screen.width != recordedW_ || world_.screen.height != recordedH_) {
        recording_->SetScreen(number, world_.screen.width, world_.screen.height);
        recordedW_ = world_.screen.width;
        recordedH_ = world_.screen.height;
      }
    }
    world_.Step(dt);
    lastDt_ = dt;
    ++framesPlayed_;
    if (world_.app().quitRequested()) running_ = false;
  }
  timing.world = Since(t0);
  if (w <= 0 || h <= 0) return {};  // minimised: nothing to draw
  const GlApi& gl = window_.gl();
  if (offscreen) {
    if (!target_) target_ = std::make_unique<OffscreenTarget>(gl);
    if (Status bound = target_->Bind(w, h); !bound) return bound;
  } else {
    OffscreenTarget::Unbind(gl);
  }
  if (Status drawn = Draw(w, h, offscreen ? target_->framebuffer() : 0, timing, t0); !drawn) return drawn;
  if (frame == SuspendState::Frame::Overlay) overlay_->Draw(w, h);
  timing.ui += Since(t0);
  if (timings_ && frame == SuspendState::Frame::Play) {
    // Off screen nothing presents, so the frame's cost shows only once GL has finished it.
    gl.Finish();
    timing.finish = Since(t0);
    timings_->push_back(timing);
  }
  hasPicture_ = offscreen;
  ++framesDrawn_;
  return {};
}

Status GameLoop::Draw(int w, int h, GLuint frameBuffer, FrameTiming& timing, Clock::time_point& t0) {
  const GlApi& gl = window_.gl();
  const GameArea a = area_;
  if (a.width != w || a.height != h) {
    gl.ClearColor(kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
    gl.Clear(GL_COLOR_BUFFER_BIT);
  }
  SceneSize(a.width, a.height, ui_->canDraw() ? sceneMaxPixels_ : 0, sceneW_, sceneH_);
  if (sceneW_ != a.width || sceneH_ != a.height) {
    // A large screen: the scene (and the bars that stand in it) at its own lower
    // resolution, stretched over the game's area; the screen's UI drawn sharp over it.
    if (!sceneTarget_) sceneTarget_ = std::make_unique<OffscreenTarget>(gl, OffscreenTarget::Sampled);
    if (Status bound = sceneTarget_->Bind(sceneW_, sceneH_); !bound) return bound;
    renderer_->Render(world_, sceneW_, sceneH_);
    ui_->Draw(world_, sceneW_, sceneH_, UiRenderer::Canvases::WorldSpace);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    ui_->DrawPicture(sceneTarget_->colorTexture(), a.width, a.height, a.x, a.y);
    timing.scene = Since(t0);
    ui_->Draw(world_, a.width, a.height, UiRenderer::Canvases::ScreenSpace, a.x, a.y);
  } else {
    renderer_->Render(world_, a.width, a.height, a.x, a.y);
    timing.scene = Since(t0);
    ui_->Draw(world_, a.width, a.height, UiRenderer::Canvases::All, a.x, a.y);
  }
  timing.ui = Since(t0);
  return {};
}

Result<FrameTiming> GameLoop::DrawAt(int width, int height) {
  if (!renderer_) return Error{"no window"};
  if (width <= 0 || height <= 0) return Error{"no size to draw at"};
  const GlApi& gl = window_.gl();
  std::unique_ptr<OffscreenTarget>& target = sizedTargets_[{width, height}];
  if (!target) target = std::make_unique<OffscreenTarget>(gl);
  if (Status bound = target->Bind(width, height); !bound) return bound.error();
  // The world is laid out and seen as on a screen of that size, then put back.
  const Screen screen = world_.screen;
  const GameArea area = area_;
  area_ = AreaOf(width, height, layout_);
  world_.screen.width = area_.width;
  world_.screen.height = area_.height;
  const int sceneW = sceneW_, sceneH = sceneH_;
  // Each size keeps its own scene target, so sizes drawn in turn allocate nothing.
  std::swap(sceneTarget_, sizedSceneTargets_[{width, height}]);
  FrameTiming timing;
  Clock::time_point t0 = Clock::now();
  Status drawn = Draw(width, height, target->framebuffer(), timing, t0);
  gl.Finish();
  timing.finish = Since(t0);
  std::swap(sceneTarget_, sizedSceneTargets_[{width, height}]);
  measuredSceneW_ = sceneW_;
  measuredSceneH_ = sceneH_;
  sceneW_ = sceneW;
  sceneH_ = sceneH;
  area_ = area;
  world_.screen = screen;
  OffscreenTarget::Unbind(gl);
  if (!drawn) return drawn.error();
  return timing;
}

GameArea GameLoop::AreaOf(int width, int height, WindowLayout layout) {
  GameArea a{0, 0, width, height};
  if (layout != WindowLayout::Desktop || height <= 0) return a;
  const int column = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * kColumnAspect)));
  if (column >= width) return a;
  a.width = column;
  a.x = (width - column) / 2;
  return a;
}

void GameLoop::SceneSize(int width, int height, float maxPixels, int& sceneWidth, int& sceneHeight) {
  sceneWidth = width;
  sceneHeight = height;
  const double pixels = static_cast<double>(width) * height;
  if (!(maxPixels > 0) || pixels <= maxPixels) return;
  const double k = std::sqrt(maxPixels / pixels);
  sceneWidth = std::max(1, static_cast<int>(std::lround(width * k)));
  sceneHeight = std::max(1, static_cast<int>(std::lround(height * k)));
}

bool GameLoop::Frame(float dt) {
  if (!renderer_) return false;
  const int64_t drawn = framesDrawn_;
  if (Status stepped = Step(dt, false); !stepped) {
    world_.log.Error("frame not drawn: " + stepped.error().message);
    return false;
  }
  if (framesDrawn_ != drawn) window_.Present();
  return running_;
}

void GameLoop::Run() {
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  float dt = kFixedDt;
  while (Frame(dt)) {
    // Suspended: sleep until something happens instead of spinning.
    if (suspended()) SDL_WaitEventTimeout(nullptr, 250);
    Uint64 now = SDL_GetPerformanceCounter();
    dt = static_cast<float>(static_cast<double>(now - last) / freq);
    last = now;
    if (!(dt > 0)) dt = kFixedDt;
    if (dt > kMaxDt) dt = kMaxDt;
  }
}

Result<Screenshot> GameLoop::Capture(int frames, float dt) {
  if (!renderer_) return Error{"no window"};
  if (frames < 1) frames = 1;
  for (int i = 0; i < frames; ++i) {
    if (Status stepped = Step(dt, true); !stepped) return stepped.error();
    // Off screen nothing presents, so nothing makes the driver finish its queued work:
    // without this the software renderer's memory grows with every frame.
    window_.gl().Finish();
    // A quit on the very last frame still leaves that frame drawn.
    if (!running_ && i + 1 < frames)
      return Error{"the game quit after " + std::to_string(i + 1) + " of " + std::to_string(frames) + " frames"};
  }
  if (!hasPicture_ || !target_) return Error{"the drawable has no size"};
  // The target is already of its size: this only binds it again.
  (void)target_->Bind(target_->width(), target_->height());
  Screenshot out = Screenshot::Capture(window_.gl(), target_->width(), target_->height());
  OffscreenTarget::Unbind(window_.gl());
  return out;
}

}  // namespace hue
