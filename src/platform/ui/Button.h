#pragma once
// A UI button: a press and a release over it (it being the topmost thing there, or
// holding it) call its actions. Actions are data, bound when the template is built:
//
//   {"type": "Button", "onClick": [{"target": "Managers/Level", "method": "Restart", "argument": true}]}
//
// The target is an object path inside the template; the method is one registered for
// a component on it (TypeBuilder::Method), taking no argument or the argument's type
// (bool, int, float or string; an integer serves a float). A binding that finds no
// such method is a load error.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

struct UIAction {
  ObjectHandle target;
  std::string method;
  MethodArg argument;
  // Set by Bind: the component that has the method, and the call.
  Handle<Component> component;
  std::function<void(Component&, const MethodArg&)> call;

  // Finds the method on the first component of the target that has it, or says why
  // not (`where` names the target in the message).
  Status Bind(const std::string& where = "");
  bool bound() const { return static_cast<bool>(call); }
  // Calls the method; false (and nothing happens) when unbound or the component is gone.
  bool Invoke() const;
};

template <>
struct FieldCodec<UIAction> {
  static Status Read(const Json& j, UIAction& out, LoadContext& ctx);
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<UIAction> onClick;

  // Runs the actions in order, as a click does.
  void Click();

  void OnEnable() override;
  void Update() override;

  static void Reflect(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable).Field("onClick", &Button::onClick).Method("Click", &Button::Click);
  }

 private:
  bool pressed_ = false;
  int64_t shownFrame_ = -1;
};

}  // namespace hue
