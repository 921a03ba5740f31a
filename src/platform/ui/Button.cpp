/*
 * Turns action data into bound method calls and runs them when a button is clicked. The codec
 * checks the JSON, resolves the target and ends in Bind, which stores the component handle and the
 * callable that Invoke needs later. Update follows a press from frame to frame by asking
 * EventSystem which button owns the point, and a release over the same button goes through Click
 * to Invoke.
 */
#include "platform/ui/Button.h"

#include "platform/core/World.h"
#include "platform/ui/EventSystem.h"

namespace hue {

namespace {

// The names follow the order of MethodArg's alternatives, because callers pass variant indices.
const char* ArgKind(size_t index) {
  static const char* kinds[] = {"no argument", "a bool", "an int", "a float", "a string"};
  return index < 5 ? kinds[index] : "an unknown argument";
}

}  // namespace

Status UIAction::Bind(const std::string& where) {
  // Clearing the old binding first leaves the action unbound on every error return, so Invoke then
  // returns false.
  component.reset();
  call = nullptr;
  SceneObject* obj = target.get();
  std::string name = where.empty() ? (obj ? "\"" + obj->name + "\"" : std::string("(none)")) : "\"" + where + "\"";
  if (!obj) return Error{"the action's target " + name + " is missing"};
  if (method.empty()) return Error{"the action has no method"};
  std::string kinds;
  for (const auto& c : obj->components()) {
    const ComponentType* type = TypeRegistry::Global().Of(*c);
    if (!type) continue;
    kinds += (kinds.empty() ? "" : ", ") + type->name;
    const MethodInfo* m = type->FindMethod(method);
    if (!m) continue;
    MethodArg arg = argument;
    // Index 3 is the float alternative: an argument of 2 becomes 2.0f for a float method. The
    // reverse is not converted and ends in the mismatch error.
    if (m->argIndex == 3 && std::holds_alternative<int>(arg)) arg = static_cast<float>(std::get<int>(arg));
    // The first component with the method decides: a mismatch here ends the search even if a later
    // component would accept the argument.
    if (m->argIndex != arg.index())
      return Error{"method \"" + method + "\" of " + type->name + " on " + name + " takes " + ArgKind(m->argIndex) +
                   ", the action gives " + ArgKind(argument.index())};
    argument = arg;
    component = c.get();
    call = m->call;
    return {};
  }
  return Error{"no method \"" + method + "\" on " + name + " (its components: " + (kinds.empty() ? "none" : kinds) +
               ")"};
}

bool UIAction::Invoke() const {
  Component* c = component.get();
  if (!c || !call) return false;
  call(*c, argument);
  return true;
}

Status FieldCodec<UIAction>::Read(const Json& j, UIAction& out, LoadContext& ctx) {
  if (!j.is_object()) return detail::Expected("an action {\"target\", \"method\", \"argument\"}", j);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "method" && it.key() != "argument")
      return Error{it.key() + ": " + kUnknownMember};
  auto m = j.find("method");
  if (m == j.end()) return Error{std::string("method: ") + kMissing};
  if (!m->is_string()) return Error{"method: " + ExpectedText("a method name", *m)};
  if (m->get<std::string>().empty()) return Error{"method: " + BadValueText(*m, "must not be empty")};
  MethodArg arg;
  if (auto a = j.find("argument"); a != j.end() && !a->is_null()) {
    if (a->is_boolean()) {
      arg = a->get<bool>();
    } else if (a->is_number_integer()) {
      int64_t v = a->get<int64_t>();
      // The value is read as 64 bits first, so 3000000000 is refused here instead of being
      // narrowed.
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return Error{"argument: " + BadValueText(*a, "must be a 32-bit integer")};
      arg = static_cast<int>(v);
    } else if (a->is_number()) {
      arg = a->get<float>();
    } else if (a->is_string()) {
      arg = a->get<std::string>();
    } else {
      return Error{"argument: " + ExpectedText("a bool, a number or a string", *a)};
    }
  }
  auto t = j.find("target");
  if (t == j.end()) return Error{std::string("target: ") + kMissing};
  if (!t->is_string()) return Error{"target: " + ExpectedText("an object path", *t)};
  std::string path = t->get<std::string>();
  SceneObject* obj = ctx.ResolveObject(path);
  if (!obj) return Error{"target: no object at path \"" + path + "\""};
  // Nothing is written to `out` until the JSON and the path have passed. A failing Bind still
  // leaves these three fields set, with the action unbound.
  out.target = obj;
  out.method = m->get<std::string>();
  out.argument = arg;
  return out.Bind(path);
}

void Button::Click() {
  // A copy: an action may change the list.
  std::vector<UIAction> actions = onClick;
  // Invoke's result is ignored, so an action whose component is gone is skipped and the rest still
  // run.
  for (const UIAction& a : actions) a.Invoke();
}

void Button::OnEnable() {
  pressed_ = false;
  shownFrame_ = world().time.frameCount;
}

void Button::Update() {
  World& w = world();
  // A button shown this frame ignores the tap that may have shown it.
  if (!interactable || shownFrame_ == w.time.frameCount) {
    pressed_ = false;
    return;
  }
  const Input& in = w.input;
  Vec2 p{in.PointerPosition().x, in.PointerPosition().y};
  // A press anywhere else clears the flag. Testing the press before the release lets a tap that
  // begins and ends in one frame count as a click.
  if (in.PointerDown()) pressed_ = EventSystem::ButtonAt(w, p) == this;
  if (in.PointerUp()) {
    bool click = pressed_ && EventSystem::ButtonAt(w, p) == this;
    // The press is ended before the actions run, and no member is touched after Click returns.
    pressed_ = false;
    if (click) Click();
  }
}

}  // namespace hue
