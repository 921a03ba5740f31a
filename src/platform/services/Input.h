#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"
#include "platform/services/Screen.h"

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
// A session recorded in the window also carries how it was played, so a replay steps
// exactly as it did: "dt" (one frame time for every frame, or a list with each frame's),
// "screen" {"width", "height"} at the start and "resizes" [{"frame", "width", "height"}]
// when the window changed size. Those members are read by content/InputScriptFile.h.
class InputScript {
 public:
  // The events only; on failure says what is wrong, and the script is unchanged.
  Status Parse(const std::string& text);
  // Feeds the events of frame `frame` (frames count from 0), in script order.
  void Feed(int64_t frame, Input& input) const;
  bool empty() const { return events_.empty(); }

  // The frame time of `frame`: the recorded one, else `fallback`.
  float FrameTime(int64_t frame, float fallback) const;
  // Frames with a frame time of their own (0 for a single dt for all, or none).
  int64_t recordedFrames() const { return static_cast<int64_t>(frameTimes_.size()); }
  bool hasFrameTimes() const { return !frameTimes_.empty() || allFramesDt_ > 0; }
  bool hasScreen() const { return !screens_.empty(); }
  // Sets the screen's size to the recorded one at `frame`; no change without one.
  void ApplyScreen(int64_t frame, Screen& screen) const;

  // Building a script: what a recording notes, in the order it happened.
  void AddPointer(int64_t frame, const char* what, Vec2 pos, bool hasPos);
  void AddKey(int64_t frame, Key key);
  void SetAllFramesDt(float dt) { allFramesDt_ = dt; }
  // Frame times come in frame order: the next one is frame recordedFrames().
  void AddFrameTime(float dt) { frameTimes_.push_back(dt); }
  // From `frame` on the screen is width x height (frames in rising order).
  void SetScreen(int64_t frame, int width, int height);
  Json ToJson() const;
  // The script as a file: one member a line, one event a line.
  std::string Text() const;

 private:
  struct Event {
    enum Kind { Down, Move, Up, KeyPress } kind = Move;
    Vec2 pos;
    bool hasPos = false;
    Key key = Key::C;
  };
  struct ScreenFrom {
    int64_t frame;
    int width, height;
  };
  std::multimap<int64_t, Event> events_;
  std::vector<float> frameTimes_;
  float allFramesDt_ = 0;  // 0: none
  std::vector<ScreenFrom> screens_;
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
  const InputScript& script() const { return script_; }
  // While set, every event fed (by the front end or the script) is noted in `into`,
  // keyed by the frame it falls in; null stops. `into` must outlive the recording.
  void Record(InputScript* into) { record_ = into; }
  // Called by the world at the start of each frame.
  void BeginFrame(int64_t frame);

 private:
  InputSnapshot& Coming();
  void Release();
  // Past this many waiting frames a re-press shares the frame of its release.
  static constexpr size_t kMaxQueuedFrames = 8;

  InputSnapshot current_;
  // Frames fed but not yet shown; the back one takes new events. More than one
  // only while quick re-presses wait for their own frame.
  // A ring of fixed size: feeding input every frame allocates nothing.
  struct Queue {
    std::array<InputSnapshot, kMaxQueuedFrames + 1> items;
    size_t head = 0, count = 0;
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    InputSnapshot& front() { return items[head]; }
    InputSnapshot& back() { return items[(head + count - 1) % items.size()]; }
    void push_back(const InputSnapshot& s) {
      if (count == items.size()) {
        back() = s;  // cannot happen: re-presses stop at kMaxQueuedFrames
        return;
      }
      items[(head + count++) % items.size()] = s;
    }
    void pop_front() {
      head = (head + 1) % items.size();
      --count;
    }
  };
  Queue pending_;
  bool down_ = false;  // the pointer is down after the last event fed
  InputScript script_;
  InputScript* record_ = nullptr;
  int64_t comingFrame_ = 0;  // the frame the events fed now fall in
};

}  // namespace hue
