/*
 * Enters the game manager and two camera types in the global type registry, each under its class
 * name without namespace.
 */
#include "support/GameTypes.h"

#include "camera/CameraController.h"
#include "camera/CameraView.h"
#include "flow/GameManager.h"
#include "platform/Reflection.h"

namespace hue {

void RegisterGameTypes() {
  auto& r = TypeRegistry::Global();
  r.Register<GameManager>("GameManager");
  r.Register<CameraView>("CameraView");
  r.Register<CameraController>("CameraController");
  (void)r;
}

}  // namespace hue
