#include "platform/services/Input.h"

#include <cmath>

#include "platform/base/JsonCheck.h"

namespace hue {

namespace {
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
}  // namespace

Status InputScript::Parse(const std::string& text) {
  if (Status shape = CheckJsonText(text, JsonLimits::InputScript()); !shape)
    return Error{"input script is " + shape.error().message};
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error{"input script is not valid JSON"};
  if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
    return Error{"input script needs an \"events\" list"};
  std::multimap<int64_t, Event> events;
  size_t i = 0;
  for (const Json& e : j["events"]) {
    std::string where = "events[" + std::to_string(i++) + "]";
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

InputSnapshot& Input::Coming() {
  if (pending_.empty()) {
    // Nothing fed since the last frame: the position carries over, and the hold unless released.
    InputSnapshot next;
    next.pointerPosition = current_.pointerPosition;
    next.pointerHeld = down_;
    pending_.push_back(next);
  }
  return pending_.back();
}

void Input::PressPointer(Vec2 pos) {
  if (down_) {
    Coming().pointerPosition = pos;
    return;
  }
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

void Input::MovePointer(Vec2 pos) { Coming().pointerPosition = pos; }

void Input::ReleasePointer(Vec2 pos) {
  Coming().pointerPosition = pos;
  ReleasePointer();
}

void Input::ReleasePointer() {
  if (!down_) return;
  Coming().pointerUp = true;
  down_ = false;
}

void Input::PressKey(Key k) { Coming().keyDown[static_cast<int>(k)] = true; }

void Input::BeginFrame(int64_t frame) {
  script_.Feed(frame, *this);
  Coming();
  current_ = pending_.front();
  pending_.pop_front();
}

}  // namespace hue
