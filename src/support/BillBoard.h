#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace hue {

class Camera;

// Turns its object every frame to look along the main camera's line of sight through it.
class BillBoard : public Component {
 public:
  void Awake() override;
  void Update() override;

 private:
  Handle<Camera> MainCamera;
};

}  // namespace hue
