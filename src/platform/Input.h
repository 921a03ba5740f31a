#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Math.h"

namespace hue {

enum class Key { C, Space, Escape, Count };

// One frame of input: the one pointer (primary button or first finger) and key presses.
// Positions are pixels with the origin at the bottom left.
struct InputSnapshot {
  bool pointerDown = false;  // pressed this frame
  bool pointerHeld = false;  // down during this frame (also the frame of the press)
  bool pointerUp = false;    // released this frame
  Vec2 pointerPosition;
  bool keyDown[static_cast<int>(Key::Count)] = {};
};

// Scripted input for headless runs: events keyed by frame number.
// {"events": [{"frame": 3, "pointer": "down", "x": 270, "y": 300},
//             {"frame": 4, "pointer": "move", "x": 280, "y": 320},
//             {"frame": 9, "pointer": "up"}, {"frame": 12, "key": "Space"}]}
class InputScript {
 public:
  // Returns an empty string on success, else what is wrong.
  std::string Parse(const std::string& text);
  // The snapshot of frame `frame` (frames count from 0), given the previous one.
  InputSnapshot Frame(int64_t frame, const InputSnapshot& previous) const;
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

// The per-frame input service. The front end or a script fills the next snapshot;
// the world makes it current at the start of the frame.
class Input {
 public:
  const InputSnapshot& current() const { return current_; }
  bool PointerDown() const { return current_.pointerDown; }
  bool PointerHeld() const { return current_.pointerHeld; }
  bool PointerUp() const { return current_.pointerUp; }
  Vec3 PointerPosition() const { return {current_.pointerPosition.x, current_.pointerPosition.y, 0}; }
  bool KeyDown(Key k) const { return current_.keyDown[static_cast<int>(k)]; }

  // Front end: accumulated events for the coming frame.
  void PressPointer(Vec2 pos);
  void MovePointer(Vec2 pos);
  void ReleasePointer(Vec2 pos);
  void PressKey(Key k);

  void SetScript(InputScript script) { script_ = std::move(script); }
  // Called by the world at the start of each frame.
  void BeginFrame(int64_t frame);

 private:
  InputSnapshot current_;
  InputSnapshot pending_;
  bool pendingRelease_ = false;
  InputScript script_;
};

}  // namespace hue
