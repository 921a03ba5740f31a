#include "frontend/web/WebHaptics.h"

#include <emscripten/emscripten.h>

namespace {

// clang-format off
EM_JS(void, hue_vibrate, (int ms), {
  // Browsers refuse before the first touch and some lack the call: either way, no pulse.
  try {
    if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(ms);
  } catch (e) {
  }
});
// clang-format on

}  // namespace

namespace hue {

// The browser's motor knows no strength: a weak pulse is a shorter one.
void WebHaptics::Vibrate(int milliseconds, float strength) {
  if (milliseconds <= 0 || strength <= 0) return;
  hue_vibrate(strength < 1 ? static_cast<int>(milliseconds * (0.5f + 0.5f * strength)) : milliseconds);
}

}  // namespace hue
