#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

enum class Key { C, Space, Escape, Count };

// One frame of input: the one pointer (primary button or first finger) and key presses.
// Positions are pixels with the origin at the bottom left.
//
// A frame reads in the order press, hold, release. A tap that starts and ends
// between two frames shows all three in one frame, so the press is never lost.
// A press that follows a release within the same frame opens the next frame
// instead, so no frame ever shows a release that came before its press.
struct InputSnapshot {
  bool pointerDown = false;  // pressed this frame
  bool pointerHeld = false;  // down at some time during this frame (also the frames of press and release)
  bool pointerUp = false;    // released this frame
  Vec2 pointerPosition;
  bool keyDown[static_cast<int>(Key::Count)] = {};
};

class Input;

// Scripted input for headless runs: events keyed by frame number.
// {"events": [{"frame": 3, "pointer": "down", "x": 270, "y": 300},
//             {"frame": 4, "pointer": "move", "x": 280, "y": 320},
//             {"frame": 9, "pointer": "up"}, {"frame": 12, "key": "Space"}]}
class InputScript {
 public:
  // On failure says what is wrong, and the script is unchanged.
  Status Parse(const std::string& text);
  // Feeds the events of frame `frame` (frames count from 0), in script order.
  void Feed(int64_t frame, Input& input) const;
  bool empty() const { return events_.empty(); }

 private:
  struct Event {
    enum Kind { Down, Move, Up, KeyPress } kind = Move;
    Vec2 pos;
    bool hasPos = false;
    Key key = Key::C;
  };
  std::multimap<int64_t, Event> events_;
};

// The per-frame input service. The front end or a script feeds events for the
// coming frame; the world makes them current at the start of the frame.
class Input {
 public:
  const InputSnapshot& current() const { return current_; }
  bool PointerDown() const { return current_.pointerDown; }
  bool PointerHeld() const { return current_.pointerHeld; }
  bool PointerUp() const { return current_.pointerUp; }
  Vec3 PointerPosition() const { return {current_.pointerPosition.x, current_.pointerPosition.y, 0}; }
  bool KeyDown(Key k) const { return current_.keyDown[static_cast<int>(k)]; }

  // Front end: events for the coming frame, in the order they happened.
  void PressPointer(Vec2 pos);
  void MovePointer(Vec2 pos);
  void ReleasePointer(Vec2 pos);
  void ReleasePointer();  // where the pointer last was
  void PressKey(Key k);

  void SetScript(InputScript script) { script_ = std::move(script); }
  // Called by the world at the start of each frame.
  void BeginFrame(int64_t frame);

 private:
  InputSnapshot& Coming();
  // Past this many waiting frames a re-press shares the frame of its release.
  static constexpr size_t kMaxQueuedFrames = 8;

  InputSnapshot current_;
  // Frames fed but not yet shown; the back one takes new events. More than one
  // only while quick re-presses wait for their own frame.
  std::deque<InputSnapshot> pending_;
  bool down_ = false;  // the pointer is down after the last event fed
  InputScript script_;
};

}  // namespace hue
