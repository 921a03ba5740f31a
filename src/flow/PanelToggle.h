#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

// Lets menu buttons open and close a panel (the settings) as data: the actions call these
// on the panel's own object, which may be hidden. While the panel shows, the controls it
// covers are hidden, so none of them reads through it.
class PanelToggle : public Component {
 public:
  std::vector<Handle<SceneObject>> Covers;

  void Open() { gameObject().SetActive(true); }
  void Close() { gameObject().SetActive(false); }
  void Toggle() { gameObject().SetActive(!gameObject().activeSelf()); }

  void OnEnable() override { ShowCovered(false); }
  void OnDisable() override { ShowCovered(true); }

  static void Reflect(TypeBuilder<PanelToggle>& t) {
    t.Field("Covers", &PanelToggle::Covers)
        .Method("Open", &PanelToggle::Open)
        .Method("Close", &PanelToggle::Close)
        .Method("Toggle", &PanelToggle::Toggle);
  }

 private:
  void ShowCovered(bool shown) {
    for (const Handle<SceneObject>& h : Covers)
      if (SceneObject* o = h.get()) o->SetActive(shown);
  }
};

}  // namespace hue
