/*
 * Gathers pointer and key events into one InputSnapshot per frame, and parses, replays and writes
 * scripts of such events. A front end or InputScript::Feed calls the Press, Move and Release
 * methods, which change the back snapshot of pending_; BeginFrame feeds the script's events for
 * its frame and then moves the front snapshot into current_. down_ follows the last event fed, so
 * it can be ahead of what current_ shows. While record_ is set, the same calls also note their
 * events in another script.
 */
#include "platform/services/Input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/JsonCheck.h"

namespace hue {

namespace {
// Matches case exactly and leaves k alone on failure. KeyName must give back the same names, or a
// written script would not parse.
bool KeyFromName(const std::string& n, Key& k) {
  if (n == "C")
    k = Key::C;
  else if (n == "Space")
    k = Key::Space;
  else if (n == "Escape")
    k = Key::Escape;
  else
    return false;
  return true;
}
// A number a float holds: anything larger is no screen position.
bool IsPixel(const Json& v) { return v.is_number() && std::fabs(v.get<double>()) <= 1e9; }
const char* KeyName(Key k) {
  switch (k) {
    case Key::C:
      return "C";
    case Key::Space:
      return "Space";
    default:
      return "Escape";
  }
}
// The shortest decimal that reads back as the same float, so a script stays small and a
// replay gets every bit of the value back.
Json Exact(float v) {
  char buf[32];
  // Nine digits are enough for any float. 0.1f passes at six; 16777216 reads back wrong at six and
  // seven digits and right at eight.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  // Widening the float itself would write 0.1f as 0.10000000149011612; the short text gives 0.1.
  return std::strtod(buf, nullptr);
}
}  // namespace

Status InputScript::Parse(const std::string& text) {
  if (Status shape = CheckJsonText(text, JsonLimits::InputScript()); !shape)
    return Error{"input script is " + shape.error().message};
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error{"input script is not valid JSON"};
  if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
    return Error{"input script needs an \"events\" list"};
  // Collected apart from events_, so an error in a later entry leaves the script as it was.
  std::multimap<int64_t, Event> events;
  size_t i = 0;
  for (const Json& e : j["events"]) {
    std::string where = "events[" + std::to_string(i++) + "]";
    // 3.0 is refused, being no integer in JSON terms. An unsigned value past the int64 range turns
    // negative in the conversion and is refused too.
    if (!e.is_object() || !e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<int64_t>() < 0)
      return Error{where + ": needs a \"frame\" number of 0 or more"};
    Event ev;
    if (e.contains("key") && e.contains("pointer")) {
      return Error{where + ": has both \"pointer\" and \"key\"; one event is one or the other"};
    } else if (e.contains("key")) {
      if (!e["key"].is_string() || !KeyFromName(e["key"].get<std::string>(), ev.key))
        return Error{where + ": \"key\" must be \"C\", \"Space\" or \"Escape\""};
      ev.kind = Event::KeyPress;
    } else if (e.contains("pointer")) {
      std::string p = e["pointer"].is_string() ? e["pointer"].get<std::string>() : std::string();
      if (p == "down")
        ev.kind = Event::Down;
      else if (p == "move")
        ev.kind = Event::Move;
      else if (p == "up")
        ev.kind = Event::Up;
      else
        return Error{where + ": \"pointer\" must be \"down\", \"move\" or \"up\""};
      // One coordinate without the other is an error. Only "up" may leave out both; hasPos then
      // stays false and Feed releases the pointer where it last was.
      if (e.contains("x") || e.contains("y")) {
        if (!e.contains("x") || !e.contains("y") || !IsPixel(e["x"]) || !IsPixel(e["y"]))
          return Error{where + ": \"x\" and \"y\" must both be pixel numbers"};
        ev.pos = {e["x"].get<float>(), e["y"].get<float>()};
        ev.hasPos = true;
      } else if (ev.kind != Event::Up) {
        return Error{where + ": a pointer \"" + p + "\" needs \"x\" and \"y\""};
      }
    } else {
      return Error{where + ": needs a \"pointer\" or a \"key\""};
    }
    // A multimap keeps equal keys in insertion order, so events of one frame replay in list order,
    // even if the list is not sorted by frame.
    events.emplace(e["frame"].get<int64_t>(), ev);
  }
  events_ = std::move(events);
  return {};
}

void InputScript::Feed(int64_t frame, Input& input) const {
  auto range = events_.equal_range(frame);
  for (auto it = range.first; it != range.second; ++it) {
    const Event& e = it->second;
    switch (e.kind) {
      case Event::Down:
        input.PressPointer(e.pos);
        break;
      case Event::Move:
        input.MovePointer(e.pos);
        break;
      case Event::Up:
        if (e.hasPos)
          input.ReleasePointer(e.pos);
        else
          input.ReleasePointer();
        break;
      case Event::KeyPress:
        input.PressKey(e.key);
        break;
    }
  }
}

float InputScript::FrameTime(int64_t frame, float fallback) const {
  // With three recorded times, frames 0 to 2 get their own; frame 3 gets the shared time if one is
  // set, else the fallback.
  if (frame >= 0 && frame < recordedFrames()) return frameTimes_[static_cast<size_t>(frame)];
  return allFramesDt_ > 0 ? allFramesDt_ : fallback;
}

void InputScript::ApplyScreen(int64_t frame, Screen& screen) const {
  if (screens_.empty()) return;
  // The last size set at or before `frame`; the first one before it was set.
  const ScreenFrom* at = &screens_.front();
  // Relies on rising frames: the last match is the latest size. With sizes set at 0 and 50, frame
  // 49 gets the first and frame 50 the second.
  for (const ScreenFrom& s : screens_)
    if (s.frame <= frame) at = &s;
  screen.width = at->width;
  screen.height = at->height;
}

void InputScript::AddPointer(int64_t frame, const char* what, Vec2 pos, bool hasPos) {
  Event e;
  const std::string w = what;
  e.kind = w == "down" ? Event::Down : w == "up" ? Event::Up : Event::Move;
  e.pos = pos;
  e.hasPos = hasPos;
  events_.emplace(frame, e);
}

void InputScript::AddKey(int64_t frame, Key key) {
  Event e;
  e.kind = Event::KeyPress;
  e.key = key;
  events_.emplace(frame, e);
}

void InputScript::SetScreen(int64_t frame, int width, int height) {
  if (!screens_.empty() && screens_.back().frame == frame) screens_.pop_back();
  screens_.push_back({frame, width, height});
}

Json InputScript::ToJson() const {
  Json j = Json::object();
  if (!screens_.empty()) {
    // The first size is written without its frame, since ApplyScreen uses it for earlier frames as
    // well.
    j["screen"] = {{"width", screens_.front().width}, {"height", screens_.front().height}};
    if (screens_.size() > 1) {
      Json resizes = Json::array();
      for (size_t i = 1; i < screens_.size(); ++i)
        resizes.push_back({{"frame", screens_[i].frame}, {"width", screens_[i].width}, {"height", screens_[i].height}});
      j["resizes"] = std::move(resizes);
    }
  }
  if (!frameTimes_.empty()) {
    Json dt = Json::array();
    for (float t : frameTimes_) dt.push_back(Exact(t));
    j["dt"] = std::move(dt);
  } else if (allFramesDt_ > 0) {
    j["dt"] = Exact(allFramesDt_);
  }
  Json events = Json::array();
  for (const auto& [frame, e] : events_) {
    Json o = {{"frame", frame}};
    if (e.kind == Event::KeyPress) {
      o["key"] = KeyName(e.key);
    } else {
      o["pointer"] = e.kind == Event::Down ? "down" : e.kind == Event::Up ? "up" : "move";
      if (e.hasPos) {
        o["x"] = Exact(e.pos.x);
        o["y"] = Exact(e.pos.y);
      }
    }
    events.push_back(std::move(o));
  }
  j["events"] = std::move(events);
  return j;
}

std::string InputScript::Text() const {
  const Json j = ToJson();
  std::string out = "{";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    out += first ? "\n" : ",\n";
    first = false;
    out += " " + Json(it.key()).dump() + ": ";
    if (it.key() != "events") {
      out += it.value().dump();
      continue;
    }
    out += "[";
    for (size_t i = 0; i < it.value().size(); ++i) out += (i ? ",\n  " : "\n  ") + it.value()[i].dump();
    out += it.value().empty() ? "]" : "\n ]";
  }
  return out + "\n}\n";
}

InputSnapshot& Input::Coming() {
  if (pending_.empty()) {
    // Nothing fed since the last frame: the position carries over, and the hold unless released.
    InputSnapshot next;
    next.pointerPosition = current_.pointerPosition;
    // Taken from down_, because current_.pointerHeld is still true on the frame of a release.
    next.pointerHeld = down_;
    pending_.push_back(next);
  }
  return pending_.back();
}

void Input::PressPointer(Vec2 pos) {
  if (record_) record_->AddPointer(comingFrame_, "down", pos, true);
  // A press while already down only moves the pointer, so no second pointerDown appears without a
  // release between.
  if (down_) {
    Coming().pointerPosition = pos;
    return;
  }
  // Down, up, down between two frames gives one snapshot with the whole tap and a second with the
  // new press. Once the queue is at its limit, the press joins the back snapshot instead.
  if (Coming().pointerUp && pending_.size() < kMaxQueuedFrames) {
    // Released earlier in this frame: this press opens a frame of its own.
    InputSnapshot next;
    next.pointerPosition = pending_.back().pointerPosition;
    pending_.push_back(next);
  }
  InputSnapshot& s = Coming();
  s.pointerPosition = pos;
  s.pointerDown = true;
  s.pointerHeld = true;
  down_ = true;
}

void Input::MovePointer(Vec2 pos) {
  if (record_) record_->AddPointer(comingFrame_, "move", pos, true);
  Coming().pointerPosition = pos;
}

void Input::ReleasePointer(Vec2 pos) {
  if (record_) record_->AddPointer(comingFrame_, "up", pos, true);
  Coming().pointerPosition = pos;
  Release();
}

void Input::ReleasePointer() {
  if (record_) record_->AddPointer(comingFrame_, "up", {}, false);
  Release();
}

void Input::Release() {
  if (!down_) return;
  // Must come before down_ is cleared: a snapshot made here takes pointerHeld from down_, and the
  // frame of a release has to show the hold.
  Coming().pointerUp = true;
  down_ = false;
}

void Input::PressKey(Key k) {
  if (record_) record_->AddKey(comingFrame_, k);
  Coming().keyDown[static_cast<int>(k)] = true;
}

void Input::BeginFrame(int64_t frame) {
  // Script events are noted under this frame; what the front end feeds after this call is noted
  // under the next.
  comingFrame_ = frame;
  script_.Feed(frame, *this);
  comingFrame_ = frame + 1;
  // Called for its effect: with nothing fed it queues a snapshot, so front() has one. Later
  // snapshots in the queue wait for later calls.
  Coming();
  current_ = pending_.front();
  pending_.pop_front();
}

}  // namespace hue
