#pragma once
// Sums a world's audio sources for the audio device. The main thread moves the
// sources on every frame (Step) and hands the device a snapshot of what plays; the
// device's thread pulls samples (Mix) and keeps its own play cursors, so a sound runs
// on smoothly between frames. A sum louder than full scale goes through a peak
// limiter, never wrapping round.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/World.h"

namespace hue {

class World;
class AudioSource;

class Mixer final : public WorldSystem {
 public:
  static constexpr Phase kPhase = Phase::Audio;
  static constexpr int kSampleRate = AudioClip::kSampleRate;
  static constexpr float kCeiling = 0.97f;         // the limiter's output peak
  static constexpr float kLimiterRelease = 0.08f;  // seconds for the gain to come back

  Mixer() = default;
  explicit Mixer(World&) {}
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The world's mixer.
  static Mixer& Of(World& world) { return world.System<Mixer>(); }
  // The same, shared, for an audio device that may outlive the world (it goes silent).
  static std::shared_ptr<Mixer> SharedOf(World& world) { return world.SharedSystem<Mixer>(); }

  // Main thread.
  void Add(AudioSource& s);
  void Remove(AudioSource& s);  // its sound stops
  void Step(float dt) override;
  const std::vector<AudioSource*>& sources() const { return sources_; }

  // The audio thread (one caller at a time): the next `frames` frames of `channels`
  // interleaved channels, the mono mix copied to each.
  void Mix(float* out, int frames, int channels);
  void Mix(int16_t* out, int frames, int channels);
  // Frames produced by Mix so far.
  int64_t framesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }
  // Voices still sounding after the last Mix.
  int outputVoices() const { return outputVoices_.load(std::memory_order_relaxed); }

 private:
  // One playing sound as the main thread sees it.
  struct Voice {
    uint64_t source = 0;
    int play = 0;  // the source's play count: a restart is a new voice
    std::shared_ptr<AudioClip> clip;
    double position = 0;  // where a voice new to the output starts, in samples
    float gain = 0;
    bool loop = false;
  };
  // One sound as the output plays it.
  struct OutVoice {
    uint64_t source = 0;
    int play = 0;
    std::shared_ptr<AudioClip> clip;
    int64_t position = 0;
    float gain = 0, lastGain = 0;
    bool loop = false;
    bool fading = false;  // cut off: ramps to silence within one buffer
    bool done = false;
    bool seen = false;
  };

  void List(const AudioSource& s, double position);  // into staging_
  void Hand();                                       // staging_ to the output
  void Publish();
  void TakeSnapshot();
  void Render(OutVoice& v, float* acc, int frames);
  void MixMono(int frames);

  std::vector<AudioSource*> sources_;  // by creation serial
  std::vector<Voice> staging_;

  std::mutex handoff_;
  std::vector<Voice> pending_;  // guarded by handoff_
  uint64_t version_ = 0;        // guarded by handoff_

  std::mutex output_;  // the output side below
  std::vector<Voice> incoming_;
  uint64_t seen_ = 0;
  std::vector<OutVoice> voices_, nextVoices_;
  std::vector<float> mono_;
  float envelope_ = 0;
  std::atomic<int64_t> framesMixed_{0};
  std::atomic<int> outputVoices_{0};
};

}  // namespace hue
