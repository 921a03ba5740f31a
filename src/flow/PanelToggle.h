#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

// Lets menu buttons open and close a panel (the settings) as data: the actions call these
// on the panel's own object, which may be hidden.
class PanelToggle : public Component {
 public:
  void Open() { gameObject().SetActive(true); }
  void Close() { gameObject().SetActive(false); }
  void Toggle() { gameObject().SetActive(!gameObject().activeSelf()); }

  static void Reflect(TypeBuilder<PanelToggle>& t) {
    t.Method("Open", &PanelToggle::Open).Method("Close", &PanelToggle::Close).Method("Toggle", &PanelToggle::Toggle);
  }
};

}  // namespace hue
