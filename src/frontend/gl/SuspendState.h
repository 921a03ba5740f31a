#pragma once
// The game's life on a device: losing focus, being minimised or sent to the background
// suspends it (one state, whatever the cause), and it comes back only once every cause
// has gone. While suspended no game time passes: the first suspended frame draws the
// pause overlay over the frozen picture, and after that nothing is drawn until the
// game is back. Fed by the window's events; knows nothing of SDL, so tests drive it.
#include <cstdint>

namespace hue {

class SuspendState {
 public:
  enum class Event { FocusLost, FocusGained, Minimised, Restored, WillEnterBackground, DidEnterForeground };
  // What a frame does: play (step the world and draw), draw the pause overlay over
  // the last picture without stepping, or nothing at all.
  enum class Frame { Play, Overlay, Idle };

  // Returns true when the event changed whether the game is suspended.
  bool Feed(Event e);
  bool suspended() const { return causes_ != 0; }

  // Called once at the start of every frame, after the events.
  Frame NextFrame();
  // The frame NextFrame just started is the first played one after a suspension (even
  // one that came and went between two frames): its measured time is the time away,
  // not play.
  bool resumed() const { return resumed_; }

 private:
  enum Cause : uint8_t { kFocus = 1, kMinimised = 2, kBackground = 4 };

  uint8_t causes_ = 0;
  bool away_ = false;  // suspended at some point since the last played frame
  bool overlayDrawn_ = false;
  bool resumed_ = false;
};

}  // namespace hue
