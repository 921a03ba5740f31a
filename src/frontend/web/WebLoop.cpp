#include "frontend/web/WebLoop.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Mixer.h"
#include "platform/core/World.h"

namespace {

// clang-format off
EM_JS(void, hue_graphics_screen, (int shown), {
  var s = document.getElementById('graphics');
  if (s) s.className = shown ? 'screen shown' : 'screen';
});

// The page's turn screen shows (a phone held on its side).
EM_JS(int, hue_page_sideways, (), {
  return Module.hueSideways && Module.hueSideways.matches ? 1 : 0;
});
// clang-format on

EM_BOOL ContextLost(int, const void*, void* self) {
  static_cast<hue::WebLoop*>(self)->OnContextLost();
  return true;  // asks the browser to give the context back
}

EM_BOOL ContextRestored(int, const void*, void* self) {
  static_cast<hue::WebLoop*>(self)->OnContextRestored();
  return true;
}

}  // namespace

namespace hue {

WebLoop::WebLoop(World& world, const AssetSource* shaders, const char* canvas)
    : world_(world), shaders_(shaders), canvas_(canvas), input_(canvas, world) {}

WebLoop::~WebLoop() {
  emscripten_set_webglcontextlost_callback(canvas_, nullptr, true, nullptr);
  emscripten_set_webglcontextrestored_callback(canvas_, nullptr, true, nullptr);
  audio_.Close();
  overlay_.reset();
  ui_.reset();
  renderer_.reset();
}

Status WebLoop::Open() {
  if (Status opened = gl_.Open(canvas_); !opened) return opened;
  MakeRenderers();
  emscripten_set_webglcontextlost_callback(canvas_, this, true, ContextLost);
  emscripten_set_webglcontextrestored_callback(canvas_, this, true, ContextRestored);
  FitCanvas();
  world_.log.Info("canvas: " + std::to_string(width_) + "x" + std::to_string(height_) + " on " +
                  reinterpret_cast<const char*>(gl_.gl().GetString(GL_RENDERER)));
  if (Status audio = audio_.Open(Mixer::SharedOf(world_)); !audio)
    world_.log.Warning("audio: " + audio.error().message);
  return {};
}

void WebLoop::MakeRenderers() {
  renderer_ = std::make_unique<SceneRenderer>(gl_.gl(), shaders_, world_.log);
  ui_ = std::make_unique<UiRenderer>(gl_.gl(), shaders_, world_.log);
  overlay_ = std::make_unique<PauseOverlay>(gl_.gl(), renderer_->shaders(), renderer_->textures(), world_.log);
}

// Everything made on the lost context goes now, while deleting is a no-op: after the
// context is back, its old names would belong to nothing.
void WebLoop::OnContextLost() {
  if (contextLost_) return;
  contextLost_ = true;
  overlay_.reset();
  ui_.reset();
  renderer_.reset();
  hue_graphics_screen(1);
  world_.log.Info("the graphics context was lost: the game waits for it");
}

void WebLoop::OnContextRestored() {
  if (!contextLost_) return;
  gl_.Restored();
  MakeRenderers();  // meshes and textures come again from the world, which kept them
  contextLost_ = false;
  hue_graphics_screen(0);
  world_.log.Info("the graphics context is back");
}

void WebLoop::FitCanvas() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(canvas_, &cssW, &cssH);
  if (cssW < 1 || cssH < 1) return;
  double scale = emscripten_get_device_pixel_ratio();
  if (!(scale > 0)) scale = 1;
  scale = std::min(scale, std::sqrt(kMaxPixels / (cssW * cssH)));
  const int w = std::max(1, static_cast<int>(std::lround(cssW * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * scale)));
  if (w != width_ || h != height_) {
    emscripten_set_canvas_element_size(canvas_, w, h);
    width_ = w;
    height_ = h;
  }
  scale_ = static_cast<float>(h) / static_cast<float>(cssH);
  input_.SetScale(scale_, h);
  world_.screen.width = w;
  world_.screen.height = h;
}

void WebLoop::Frame(double nowMs) {
  double dt = lastMs_ < 0 ? kFixedDt : (nowMs - lastMs_) / 1000.0;
  lastMs_ = nowMs;
  if (!(dt > 0)) dt = 0;
  dt = std::min(dt, static_cast<double>(kMaxDt));

  SuspendState& suspend = input_.suspend();
  const SuspendState::Frame frame = suspend.NextFrame();
  // A page screen over the game: nothing plays, nothing is drawn under it.
  if (contextLost_ || hue_page_sideways()) {
    screened_ = true;
    if (!audio_.paused()) audio_.SetPaused(true);
    return;
  }
  const bool silent = frame != SuspendState::Frame::Play;
  if (audio_.paused() != silent) audio_.SetPaused(silent);
  if (frame == SuspendState::Frame::Idle || !renderer_) return;

  FitCanvas();
  if (frame == SuspendState::Frame::Play && held_) {
    owed_ = 0;
  } else if (frame == SuspendState::Frame::Play) {
    // Back from a suspension, the time measured was the time away: one step, then on.
    owed_ = suspend.resumed() || screened_ ? kFixedDt : owed_ + dt;
    screened_ = false;
    // A frame a little short of a step still takes it (the next one pays it back), so a
    // 60 Hz screen steps once per frame despite the jitter of its timer.
    for (int i = 0; i < kMaxStepsPerFrame && owed_ >= kFixedDt * 0.75; ++i) {
      world_.Step(kFixedDt);
      owed_ -= kFixedDt;
      ++framesPlayed_;
    }
    if (owed_ > kFixedDt) owed_ = 0;  // too slow to catch up: the game slows down instead
  }
  gl_.gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
  renderer_->Render(world_, width_, height_);
  ui_->Draw(world_, width_, height_);
  if (frame == SuspendState::Frame::Overlay) overlay_->Draw(width_, height_);
  ++framesDrawn_;
}

}  // namespace hue
