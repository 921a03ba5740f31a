#pragma once
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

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
