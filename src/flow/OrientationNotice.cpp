/*
 * Shows or hides the panel by comparing width with MaxAspect times height; equality or a zero
 * height hides it.
 */
#include "flow/OrientationNotice.h"

#include "platform/core/World.h"

namespace hue {

void OrientationNotice::Update() {
  SceneObject* panel = Panel.get();
  if (!panel) return;
  const Screen& s = world().screen;
  const bool sideways = s.height > 0 && static_cast<float>(s.width) > MaxAspect * static_cast<float>(s.height);
  if (panel->activeSelf() != sideways) panel->SetActive(sideways);
}

}  // namespace hue
