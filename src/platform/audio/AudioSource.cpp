/*
 * Tracks what one source is playing, as seen by the main thread. Play registers with the world's
 * mixer and starts the clip at zero; the mixer's step then calls Advance until the clip ends or
 * Stop is called. The mixer holds a raw pointer, so destruction must unregister the source.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/audio/Mixer.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"

namespace hue {

AudioSource::~AudioSource() { Unregister(); }

void AudioSource::Register() {
  if (mixer_) return;
  mixer_ = &Mixer::Of(world());
  mixer_->Add(*this);
}

void AudioSource::Unregister() {
  if (mixer_) mixer_->Remove(*this);
  mixer_ = nullptr;
}

void AudioSource::Awake() { Register(); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  Unregister();
}

void AudioSource::Play() {
  if (!clip || !isActiveAndEnabled() || gameObject().destroying()) return;
  Register();
  // Remembered apart from the public field so that Advance can notice a swapped clip.
  playingClip_ = clip;
  position_ = 0;
  playing_ = true;
  drained_ = false;
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  drained_ = false;
  position_ = 0;
}

void AudioSource::Advance(double samples) {
  if (!playing_) return;
  // A new clip set while playing stops the old one; Play starts the new one.
  if (clip != playingClip_) {
    Stop();
    return;
  }
  const double n = static_cast<double>(playingClip_->sampleCount());
  position_ += samples;
  if (position_ < n) return;
  // Looping keeps the overshoot to stay in time: 900 + 735 samples in a 1000-sample clip gives
  // 635. An empty clip ends instead, since fmod by zero is NaN.
  if (loop && n > 0) {
    position_ = std::fmod(position_, n);
  } else {
    playing_ = false;
    drained_ = true;
    position_ = 0;
  }
}

void AudioSource::HashState(Hasher& h) const {
  h.Add(playing_);
  h.Add(playCount_);
  // Drops the fraction, so positions within one sample hash alike.
  h.Add(static_cast<int64_t>(position_));
  h.Add(mute);
  h.Add(loop);
  h.Add(volume);
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("volume", &AudioSource::volume)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

}  // namespace hue
