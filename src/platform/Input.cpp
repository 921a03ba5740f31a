/*
 * Produces one input snapshot per frame, either from a script keyed by frame number or from events
 * the front end gathers between frames. Both routes follow the same rule: a press sets down and
 * held, a release sets up while held stays true for that frame, and the hold ends on the next one.
 * BeginFrame makes the snapshot current, and a non-empty script takes the place of the gathered
 * events.
 */
#include "platform/Input.h"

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
}  // namespace

std::string InputScript::Parse(const std::string& text) {
  // With exceptions turned off, bad JSON comes back as a discarded value.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return "input script is not valid JSON";
  if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
    return "input script needs an \"events\" list";
  // Events gather in a local map, so a script that fails halfway leaves the earlier one in place.
  std::multimap<int64_t, Event> events;
  size_t i = 0;
  for (const Json& e : j["events"]) {
    std::string where = "events[" + std::to_string(i++) + "]";
    if (!e.is_object() || !e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<int64_t>() < 0)
      return where + ": needs a \"frame\" number of 0 or more";
    Event ev;
    // An event with both a key and a pointer counts as a key press.
    if (e.contains("key")) {
      if (!e["key"].is_string() || !KeyFromName(e["key"].get<std::string>(), ev.key))
        return where + ": \"key\" must be \"C\", \"Space\" or \"Escape\"";
      ev.kind = Event::KeyPress;
    } else if (e.contains("pointer") && e["pointer"].is_string()) {
      std::string p = e["pointer"].get<std::string>();
      if (p == "down")
        ev.kind = Event::Down;
      else if (p == "move")
        ev.kind = Event::Move;
      else if (p == "up")
        ev.kind = Event::Up;
      else
        return where + ": \"pointer\" must be \"down\", \"move\" or \"up\"";
      if (e.contains("x") || e.contains("y")) {
        if (!e.contains("x") || !e.contains("y") || !e["x"].is_number() || !e["y"].is_number())
          return where + ": \"x\" and \"y\" must both be numbers";
        ev.pos = {e["x"].get<float>(), e["y"].get<float>()};
        // Only "up" may omit the position; the pointer then stays where it was.
        ev.hasPos = true;
      } else if (ev.kind != Event::Up) {
        return where + ": a pointer \"" + p + "\" needs \"x\" and \"y\"";
      }
    } else {
      return where + ": needs a \"pointer\" or a \"key\"";
    }
    events.emplace(e["frame"].get<int64_t>(), ev);
  }
  events_ = std::move(events);
  return {};
}

InputSnapshot InputScript::Frame(int64_t frame, const InputSnapshot& previous) const {
  InputSnapshot s;
  s.pointerPosition = previous.pointerPosition;
  // Down on frame 3 and up on frame 9 gives held for frames 3 to 9 and not on frame 10.
  s.pointerHeld = previous.pointerHeld && !previous.pointerUp;
  // Events of one frame come out in the order the script listed them.
  auto range = events_.equal_range(frame);
  for (auto it = range.first; it != range.second; ++it) {
    const Event& e = it->second;
    if (e.hasPos) s.pointerPosition = e.pos;
    switch (e.kind) {
      case Event::Down:
        if (!s.pointerHeld) s.pointerDown = true;
        s.pointerHeld = true;
        break;
      case Event::Up:
        if (s.pointerHeld) s.pointerUp = true;
        break;
      case Event::Move:
        break;
      case Event::KeyPress:
        s.keyDown[static_cast<int>(e.key)] = true;
        break;
    }
  }
  return s;
}

void Input::PressPointer(Vec2 pos) {
  pending_.pointerPosition = pos;
  if (!pending_.pointerHeld) pending_.pointerDown = true;
  pending_.pointerHeld = true;
}

void Input::MovePointer(Vec2 pos) { pending_.pointerPosition = pos; }

void Input::ReleasePointer(Vec2 pos) {
  pending_.pointerPosition = pos;
  // A release with no press before it moves the pointer but reports no up.
  if (pending_.pointerHeld) pending_.pointerUp = true;
}

void Input::PressKey(Key k) { pending_.keyDown[static_cast<int>(k)] = true; }

void Input::BeginFrame(int64_t frame) {
  if (!script_.empty()) {
    current_ = script_.Frame(frame, current_);
    return;
  }
  current_ = pending_;
  // What carries over to the next frame: the position, and the hold unless released.
  InputSnapshot next;
  next.pointerPosition = pending_.pointerPosition;
  next.pointerHeld = pending_.pointerHeld && !pending_.pointerUp;
  pending_ = next;
}

}  // namespace hue
