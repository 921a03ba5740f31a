#pragma once
// The world's mixer played through Web Audio: the mixer makes stereo blocks on the
// page's thread, which an AudioWorklet processor plays on the audio thread (a few blocks
// queued ahead), or, where the browser has none, a script processor pulls. Browsers
// start sound only from a user gesture, so the page makes its audio context at the first
// touch, click or key, and resumes it at each after a pause.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace hue {

class Mixer;

class WebAudio {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kBlockFrames = 1024;  // about 23 ms at 44.1 kHz
  static constexpr int kBlocksAhead = 3;     // queued for the worklet: a late frame does not crackle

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
