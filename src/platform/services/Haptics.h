#pragma once
// The device's vibration motor. The game asks for short pulses (a join, a fall, the end
// of a level); a device without a motor simply feels nothing.
#include <vector>

namespace hue {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // One pulse of `milliseconds` at `strength` (0..1); returns at once.
  virtual void Vibrate(int milliseconds, float strength) = 0;
};

// For devices with no motor, and for runs that must not buzz anything.
class NoHaptics : public Haptics {
 public:
  void Vibrate(int, float) override {}
};

// Keeps every pulse, for tests.
class RecordingHaptics : public Haptics {
 public:
  struct Pulse {
    int milliseconds;
    float strength;
  };
  void Vibrate(int milliseconds, float strength) override { pulses.push_back({milliseconds, strength}); }
  std::vector<Pulse> pulses;
};

}  // namespace hue
