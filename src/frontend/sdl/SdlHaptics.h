#pragma once
// Vibration on the desktop: SDL's rumble on the first haptic device that has it (a game
// pad, a phone's motor under SDL). With no such device every pulse is felt by nobody.
#include <string>

#include "platform/services/Haptics.h"

struct _SDL_Haptic;

namespace hue {

class SdlHaptics : public Haptics {
 public:
  SdlHaptics();
  ~SdlHaptics() override;
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;

  void Vibrate(int milliseconds, float strength) override;
  bool hasDevice() const { return device_ != nullptr; }
  const std::string& deviceName() const { return name_; }

 private:
  bool subsystemUp_ = false;
  _SDL_Haptic* device_ = nullptr;
  std::string name_;
};

}  // namespace hue
