/*
 * Turns the page's touch, mouse, key, focus and visibility events into the world's input, and
 * writes the pointer and key events down for replay. C callbacks unpack each event and pass it to
 * the WebInput they got as user data; the pointer handlers convert the point, feed the world,
 * record the entry and then call onPointer for a press or release. fingerDown_ and mouseDown_ are
 * never both true, which keeps one gesture at a time. The destructor takes the callbacks off, as
 * they hold a bare pointer to the object.
 */
#include "frontend/web/WebInput.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/core/World.h"
#include "platform/services/Input.h"

namespace hue {

namespace {

// Flattens the event into plain arrays for OnTouch, at most 32 touches. The target coordinates are
// measured from the canvas these callbacks are set on, so no offset is taken off as it is for the
// mouse.
EM_BOOL Touch(int type, const EmscriptenTouchEvent* e, void* self) {
  long ids[32], xs[32], ys[32];
  int changed[32];
  const int n = e->numTouches < 32 ? e->numTouches : 32;
  for (int i = 0; i < n; ++i) {
    ids[i] = e->touches[i].identifier;
    xs[i] = e->touches[i].targetX;
    ys[i] = e->touches[i].targetY;
    changed[i] = e->touches[i].isChanged;
  }
  return static_cast<WebInput*>(self)->OnTouch(type, n, ids, xs, ys, changed);
}

// clang-format off
// Where the canvas's top left corner is on the page, in CSS pixels: beside the desktop's
// column, or inside a phone's safe-area padding, it is not the page's.
EM_JS(int, hue_canvas_left, (const char* selector), {
  var c = document.querySelector(UTF8ToString(selector));
  return c ? Math.round(c.getBoundingClientRect().left) : 0;
});
EM_JS(int, hue_canvas_top, (const char* selector), {
  var c = document.querySelector(UTF8ToString(selector));
  return c ? Math.round(c.getBoundingClientRect().top) : 0;
});
// clang-format on

EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* self) {
  // Moves and releases are heard on the whole page: their points are the page's, made the
  // canvas's here.
  auto* input = static_cast<WebInput*>(self);
  const char* canvas = input->canvas();
  // Client coordinates and the bounding rectangle are both measured from the viewport, so
  // scrolling cancels out: a click at 500 with the canvas's left edge at 120 lands at 380.
  return input->OnMouse(type, e->button, e->clientX - hue_canvas_left(canvas), e->clientY - hue_canvas_top(canvas));
}

EM_BOOL Blur(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebInput*>(self)->OnSuspend(SuspendState::Event::FocusLost);
  return false;
}

EM_BOOL Focus(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebInput*>(self)->OnSuspend(SuspendState::Event::FocusGained);
  return false;
}

EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  static_cast<WebInput*>(self)->OnSuspend(e->hidden ? SuspendState::Event::Minimised : SuspendState::Event::Restored);
  return false;
}

// Auto-repeat is dropped, so a held key presses once. A true result makes Emscripten prevent the
// browser's default, such as Space scrolling the page.
EM_BOOL KeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
  return e->repeat ? false : static_cast<WebInput*>(self)->OnKey(e->code);
}

}  // namespace

WebInput::WebInput(const char* canvas, World& world) : canvas_(canvas), world_(world) {
  emscripten_set_touchstart_callback(canvas_, this, true, Touch);
  emscripten_set_touchmove_callback(canvas_, this, true, Touch);
  emscripten_set_touchend_callback(canvas_, this, true, Touch);
  emscripten_set_touchcancel_callback(canvas_, this, true, Touch);
  emscripten_set_mousedown_callback(canvas_, this, true, Mouse);
  // Moves and releases outside the canvas still end the drag.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, Mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, Mouse);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Blur);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Focus);
  emscripten_set_visibilitychange_callback(this, true, Visibility);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, KeyDown);
}

// Each target and capture flag matches the constructor's; a callback set there needs its line
// here, or it would run on a destroyed object.
WebInput::~WebInput() {
  emscripten_set_touchstart_callback(canvas_, nullptr, true, nullptr);
  emscripten_set_touchmove_callback(canvas_, nullptr, true, nullptr);
  emscripten_set_touchend_callback(canvas_, nullptr, true, nullptr);
  emscripten_set_touchcancel_callback(canvas_, nullptr, true, nullptr);
  emscripten_set_mousedown_callback(canvas_, nullptr, true, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
}

// An event fed now reaches the world in the frame it steps next, numbered by the
// frames stepped before it.
void WebInput::Record(const char* pointer, const Vec2* pos) {
  Json e = {{"frame", world_.time.frameCount}, {"pointer", pointer}};
  // Without a point the entry is a release with no place, and has no x or y.
  if (pos) {
    e["x"] = pos->x;
    e["y"] = pos->y;
  }
  recording_["events"].push_back(std::move(e));
}

void WebInput::RecordKey(const char* key) {
  recording_["events"].push_back({{"frame", world_.time.frameCount}, {"key", key}});
}

Vec2 WebInput::ToDrawable(long cssX, long cssY) const {
  // The page's y grows downward and the drawable's upward, so y is flipped after scaling: at scale
  // 2 and height 1600, CSS (100, 200) becomes (200, 1200).
  return {static_cast<float>(cssX) * scale_, static_cast<float>(height_) - static_cast<float>(cssY) * scale_};
}

bool WebInput::OnTouch(int type, int numTouches, const long* ids, const long* xs, const long* ys, const int* changed) {
  for (int i = 0; i < numTouches; ++i) {
    if (!changed[i]) continue;
    const Vec2 pos = ToDrawable(xs[i], ys[i]);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (fingerDown_ || mouseDown_) continue;  // one pointer: later fingers wait
      fingerDown_ = true;
      // The identifier ties later events to this finger. A finger passed over above does not take
      // over when the first one lifts: it must be put down again.
      finger_ = ids[i];
      world_.input.PressPointer(pos);
      Record("down", &pos);
      if (onPointer) onPointer(pos, true);
    } else if (fingerDown_ && ids[i] == finger_) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        world_.input.MovePointer(pos);
        Record("move", &pos);
      } else {
        // An end and a cancel both count as a release, so a gesture the browser takes away does
        // not leave the pointer down.
        fingerDown_ = false;
        world_.input.ReleasePointer(pos);
        Record("up", &pos);
        if (onPointer) onPointer(pos, false);
      }
    }
  }
  return true;  // no scroll, no zoom, no faked mouse events
}

bool WebInput::OnMouse(int type, int button, long x, long y) {
  const Vec2 pos = ToDrawable(x, y);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    if (button != 0 || fingerDown_ || mouseDown_) return false;
    mouseDown_ = true;
    world_.input.PressPointer(pos);
    Record("down", &pos);
    if (onPointer) onPointer(pos, true);
    return true;
  }
  // Moves and releases come from the whole document, but matter only for a drag begun on the
  // canvas; hovering stops here.
  if (!mouseDown_) return false;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    world_.input.MovePointer(pos);
    Record("move", &pos);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && button == 0) {
    mouseDown_ = false;
    world_.input.ReleasePointer(pos);
    Record("up", &pos);
    if (onPointer) onPointer(pos, false);
  }
  return false;
}

void WebInput::OnSuspend(SuspendState::Event e) {
  if (!suspend_.Feed(e) || !suspend_.suspended()) return;
  // The gesture in progress ends here: its release may never reach this page.
  if (mouseDown_ || fingerDown_) {
    world_.input.ReleasePointer();
    Record("up", nullptr);
  }
  // With both flags clear, a release that does arrive later is ignored, so the gesture is not
  // ended or recorded twice.
  mouseDown_ = fingerDown_ = false;
}

bool WebInput::OnKey(const char* code) {
  struct Named {
    const char* code;
    Key key;
    const char* name;  // in the input script
  };
  // The browser's code names the physical key, whatever the layout prints on it. Keys not listed
  // return false and keep their default action.
  static constexpr Named kKeys[] = {
      {"Space", Key::Space, "Space"}, {"KeyC", Key::C, "C"}, {"Escape", Key::Escape, "Escape"}};
  for (const Named& k : kKeys)
    if (std::strcmp(code, k.code) == 0) {
      world_.input.PressKey(k.key);
      RecordKey(k.name);
      return true;
    }
  return false;
}

}  // namespace hue
