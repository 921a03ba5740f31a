#pragma once
// The SDL audio output, fed from a world's mixer on SDL's audio thread. Where no
// device opens (no sound card, CI) it falls back to SDL's dummy driver, which pulls
// the mix at the real rate and throws it away, so the game runs on the same way.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Result.h"

namespace hue {

class AudioClip;
class Log;
class Mixer;

class AudioDevice {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz

  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default output (or the dummy one) and starts pulling from `mixer`.
  // An error (saying why) only when not even the dummy driver opens. A fallback is
  // said once in `log`.
  Status Open(std::shared_ptr<Mixer> mixer, Log& log);
  void Close();
  bool isOpen() const { return device_ != 0; }
  // Synthesizes the clips' samples on a thread of the device's own, so neither the
  // frame nor the first mix of a sound waits for it (a mix that needs a clip still in
  // the making waits for that clip alone). Close waits for the thread.
  void Prepare(std::vector<std::shared_ptr<const AudioClip>> clips);
  // Pausing stops the pulls (the app is suspended or in the background).
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  const std::string& driver() const { return driver_; }
  bool usingDummy() const { return driver_ == "dummy"; }

 private:
  Status TryOpen(const char* driver);
  static void Callback(void* self, uint8_t* stream, int bytes);

  std::shared_ptr<Mixer> mixer_;
  std::thread preparing_;
  uint32_t device_ = 0;
  bool audioUp_ = false;
  bool paused_ = false;
  std::string driver_;
};

}  // namespace hue
