#pragma once
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

// A gate across the road. It shows its colour on its sign and its panel; the runner
// passing through its collider (tagged "ColorGate") takes the colour for the spray.
class ColorGate : public Component {
 public:
  Color GateColor = Color::White();

  void Awake() override;

  static void Reflect(TypeBuilder<ColorGate>& t);
};

}  // namespace hue
