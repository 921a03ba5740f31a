/*
 * Drives the world one frame at a time: Step pumps input, advances the world and draws, either to
 * the window or to an offscreen target. Frame adds presenting and Run adds clock timing, while
 * Capture repeats Step offscreen and reads the last picture back. Open must succeed first, since
 * it creates the renderer that Frame and Capture check for.
 */
#include "frontend/GameLoop.h"

#include <SDL2/SDL.h>

#include "platform/World.h"

namespace hue {

GameLoop::GameLoop(World& world, const AssetSource* shaders) : world_(world), shaders_(shaders) {}

GameLoop::~GameLoop() {
  // GL objects go before their context.
  target_.reset();
  renderer_.reset();
  window_.Close();
}

bool GameLoop::Open(const WindowSettings& settings, std::string& error) {
  // Dropped before the window is opened again, so a failed Open leaves no renderer and Frame
  // returns false.
  target_.reset();
  renderer_.reset();
  if (!window_.Open(settings, error)) return false;
  renderer_ = std::make_unique<SceneRenderer>(window_.gl(), shaders_, world_.log);
  world_.log.Info("window: " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + " on " +
                  window_.videoDriver() + ", " + reinterpret_cast<const char*>(window_.gl().GetString(GL_RENDERER)));
  return true;
}

bool GameLoop::Step(float dt, bool offscreen, std::string& error) {
  running_ = window_.PumpEvents(world_.input);
  drawn_ = false;
  int w = 0, h = 0;
  window_.DrawableSize(w, h);
  // A drawable without size keeps the previous screen size, yet the world still steps below.
  if (w > 0 && h > 0) {
    world_.screen.width = w;
    world_.screen.height = h;
  }
  world_.Step(dt);
  if (world_.app().quitRequested()) running_ = false;
  if (w <= 0 || h <= 0) return true;  // minimised: nothing to draw
  if (offscreen) {
    if (!target_) target_ = std::make_unique<OffscreenTarget>(window_.gl());
    if (!target_->Bind(w, h, error)) return false;
  } else {
    OffscreenTarget::Unbind(window_.gl());
  }
  renderer_->Render(world_, w, h);
  drawn_ = true;
  return true;
}

bool GameLoop::Frame(float dt) {
  std::string error;
  if (!renderer_) return false;
  if (!Step(dt, false, error)) {
    world_.log.Error("frame not drawn: " + error);
    return false;
  }
  window_.Present();
  return running_;
}

void GameLoop::Run() {
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  float dt = kFixedDt;
  while (Frame(dt)) {
    Uint64 now = SDL_GetPerformanceCounter();
    dt = static_cast<float>(static_cast<double>(now - last) / freq);
    last = now;
    // Two equal clock readings give 1/60 s instead of zero; a stall of 2.5 s is cut to 0.1 s.
    if (!(dt > 0)) dt = kFixedDt;
    if (dt > kMaxDt) dt = kMaxDt;
  }
}

bool GameLoop::Capture(int frames, float dt, Screenshot& out, std::string& error) {
  if (!renderer_) {
    error = "no window";
    return false;
  }
  if (frames < 1) frames = 1;
  for (int i = 0; i < frames; ++i) {
    if (!Step(dt, true, error)) return false;
    // A quit on the very last frame still leaves that frame drawn.
    if (!running_ && i + 1 < frames) {
      error = "the game quit after " + std::to_string(i + 1) + " of " + std::to_string(frames) + " frames";
      return false;
    }
  }
  // drawn_ speaks for the last Step only, so a size lost on the final frame fails here even if
  // earlier frames were drawn. Past this check target_ is known to exist.
  if (!drawn_) {
    error = "the drawable has no size";
    return false;
  }
  out = Screenshot::Capture(window_.gl(), target_->width(), target_->height());
  OffscreenTarget::Unbind(window_.gl());
  return true;
}

}  // namespace hue
