#pragma once
// A sound: mono float samples at one fixed rate, made once (synthesized from a recipe)
// and never changed after, so the audio thread can read it while the game runs. A
// synthesized clip knows its length from the start and makes its samples when they are
// first read: by the audio device's thread when it first plays, so the frame thread
// never synthesizes and a game without an audio device never does.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace hue {

class AudioClip {
 public:
  static constexpr const char* kAssetKind = "audioclip";
  static constexpr int kSampleRate = 44100;

  AudioClip(std::string name, std::vector<float> samples)
      : name_(std::move(name)), count_(static_cast<int64_t>(samples.size())), samples_(std::move(samples)) {}
  // Samples made by `render` on first read; it must give exactly `count` of them.
  AudioClip(std::string name, int64_t count, std::function<std::vector<float>()> render)
      : name_(std::move(name)), count_(count), render_(std::move(render)) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const {
    if (render_)
      std::call_once(once_, [this] {
        samples_ = render_();
        assert(static_cast<int64_t>(samples_.size()) == count_);
        samples_.resize(static_cast<size_t>(count_));
        made_.store(true, std::memory_order_release);
      });
    return samples_;
  }
  int64_t sampleCount() const { return count_; }
  // Whether the samples have been made (always, for a clip made from samples).
  bool made() const { return !render_ || made_.load(std::memory_order_acquire); }
  // In seconds.
  float length() const { return static_cast<float>(count_) / static_cast<float>(kSampleRate); }

 private:
  std::string name_;
  int64_t count_;
  std::function<std::vector<float>()> render_;
  mutable std::once_flag once_;
  mutable std::atomic<bool> made_{false};
  mutable std::vector<float> samples_;
};

}  // namespace hue
