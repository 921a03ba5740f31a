#pragma once
// A sound: mono float samples at one fixed rate, made once (synthesized from a recipe)
// and never changed after, so the audio thread can read it while the game runs.
#include <cstdint>
#include <string>
#include <vector>

namespace hue {

class AudioClip {
 public:
  static constexpr const char* kAssetKind = "audioclip";
  static constexpr int kSampleRate = 44100;

  AudioClip(std::string name, std::vector<float> samples) : name_(std::move(name)), samples_(std::move(samples)) {}

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const { return samples_; }
  int64_t sampleCount() const { return static_cast<int64_t>(samples_.size()); }
  // In seconds.
  float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(kSampleRate); }

 private:
  std::string name_;
  std::vector<float> samples_;
};

}  // namespace hue
