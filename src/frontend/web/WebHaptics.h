#pragma once
// Vibration in a page: the browser's vibration call, where the browser and the device
// have one (phones mostly); elsewhere it does nothing.
#include "platform/services/Haptics.h"

namespace hue {

class WebHaptics : public Haptics {
 public:
  void Vibrate(int milliseconds, float strength) override;
};

}  // namespace hue
