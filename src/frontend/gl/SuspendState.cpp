/*
 * Keeps one bit per cause of suspension, set and cleared by Feed, and lets NextFrame turn them
 * into one decision per frame.
 */
#include "frontend/gl/SuspendState.h"

namespace hue {

bool SuspendState::Feed(Event e) {
  const bool was = suspended();
  switch (e) {
    case Event::FocusLost:
      causes_ |= kFocus;
      break;
    case Event::FocusGained:
      // A window with the focus is on screen, whatever became of its minimise event.
      causes_ &= static_cast<uint8_t>(~(kFocus | kMinimised));
      break;
    case Event::Minimised:
      causes_ |= kMinimised;
      break;
    case Event::Restored:
      causes_ &= static_cast<uint8_t>(~kMinimised);
      break;
    case Event::WillEnterBackground:
      causes_ |= kBackground;
      break;
    case Event::DidEnterForeground:
      causes_ &= static_cast<uint8_t>(~kBackground);
      break;
  }
  // Latched, because a loss and a regain fed before the same NextFrame leave no bit behind.
  if (suspended()) away_ = true;
  return was != suspended();
}

SuspendState::Frame SuspendState::NextFrame() {
  if (suspended()) {
    resumed_ = false;
    if (overlayDrawn_) return Frame::Idle;
    overlayDrawn_ = true;
    return Frame::Overlay;
  }
  // Reads the latch before clearing it, so resumed_ lasts for one played frame.
  resumed_ = away_;
  away_ = false;
  overlayDrawn_ = false;
  return Frame::Play;
}

}  // namespace hue
