#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"

namespace hue {

class Camera;

// A development brush: paints wherever the pointer ray meets a paintable surface. Not
// for the game's scene: its default colour is clear, which wipes paint.
class MousePainter : public Component {
 public:
  static constexpr float kReach = 100;

  Handle<Camera> cam;
  bool mouseSingleClick = false;  // once per press, else every frame while held
  Color paintColor{0, 0, 0, 0};
  float radius = 1;
  float strength = 1;
  float hardness = 1;

  void Update() override;

  static void Reflect(TypeBuilder<MousePainter>& t);
};

}  // namespace hue
