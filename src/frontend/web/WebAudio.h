#pragma once
// The world's mixer played through Web Audio: a script processor on the page's audio
// context pulls stereo blocks from the mixer on the page's thread. Browsers start an
// audio context only from a user gesture, so the page resumes it on the first touch,
// click or key.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace hue {

class Mixer;

class WebAudio {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kBlockFrames = 2048;  // about 46 ms at 44.1 kHz

  ~WebAudio();
  // An error when the page has no Web Audio.
  Status Open(std::shared_ptr<Mixer> mixer);
  void Close();
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  // Fills the block the page reads (interleaved stereo) and returns its address.
  float* Fill(int frames);

 private:
  std::shared_ptr<Mixer> mixer_;
  std::vector<float> block_;
  bool open_ = false;
  bool paused_ = false;
};

}  // namespace hue
