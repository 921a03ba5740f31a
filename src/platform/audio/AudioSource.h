#pragma once
// Plays one clip at a time. The world's mixer moves every playing source on by the
// frame time in the particle phase, headless or not, and stops a one-shot at its end;
// the audio device hears the same sources through the mixer.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace hue {

class Mixer;

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  bool playOnAwake = true;  // plays when created (and each time it is enabled)
  bool loop = false;
  bool mute = false;  // a muted source plays on silently
  float volume = 1;   // 0..1; values outside are clamped when mixed

  // Plays the clip from its start; a source already playing is cut off and restarts.
  // Nothing plays without a clip or on a disabled source.
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  // Position in the clip being played, in seconds and in samples (0 when stopped).
  float time() const { return static_cast<float>(position_ / AudioClip::kSampleRate); }
  int64_t timeSamples() const { return static_cast<int64_t>(position_); }
  // How many times a clip was started here (restarts included).
  int playCount() const { return playCount_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void HashState(Hasher& h) const override;

  static void Reflect(TypeBuilder<AudioSource>& t);

 private:
  friend class Mixer;
  void Register();
  void Unregister();
  // Moves the play position on by `samples`; a one-shot that reaches its end stops.
  void Advance(double samples);

  Mixer* mixer_ = nullptr;
  std::shared_ptr<AudioClip> playingClip_;  // the clip started by Play
  double position_ = 0;                     // in samples
  int playCount_ = 0;
  bool playing_ = false;
  // Ran to its end by itself: the device still plays out what it has not played yet.
  bool drained_ = false;
};

}  // namespace hue
