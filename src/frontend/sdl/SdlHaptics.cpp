/*
 * Finds the first haptic device that supports rumble, keeps it open for the object's lifetime and
 * plays pulses on it; without one, Vibrate does nothing.
 */
#include "frontend/sdl/SdlHaptics.h"

#include <SDL.h>

#include <algorithm>

namespace hue {

SdlHaptics::SdlHaptics() {
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
  subsystemUp_ = true;
  for (int i = 0; i < SDL_NumHaptics() && !device_; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    // Supporting rumble is not enough: it must also initialise before SDL can play it.
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
      device_ = h;
      if (const char* n = SDL_HapticName(i)) name_ = n;
    } else {
      SDL_HapticClose(h);
    }
  }
}

SdlHaptics::~SdlHaptics() {
  // The device is closed before the subsystem it belongs to.
  if (device_) SDL_HapticClose(device_);
  if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::Vibrate(int milliseconds, float strength) {
  if (!device_ || milliseconds <= 0) return;
  SDL_HapticRumblePlay(device_, std::clamp(strength, 0.0f, 1.0f), static_cast<Uint32>(milliseconds));
}

}  // namespace hue
