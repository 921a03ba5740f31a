#pragma once
// Lets a button's action (data: target, method, argument) change a label: its SetText
// method sets the text of the Text on its own object.
//
//   {"target": "HUD/Label", "method": "SetText", "argument": "Splash!"}
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class TextSetter : public Component {
 public:
  // Sets the label's text; an object with no Text says so once in the log.
  void SetText(std::string text);

  static void Reflect(TypeBuilder<TextSetter>& t) { t.Method("SetText", &TextSetter::SetText); }

 private:
  bool warned_ = false;
};

}  // namespace hue
