#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"

namespace hue {

void Mixer::Add(AudioSource& s) {
  auto at = std::upper_bound(sources_.begin(), sources_.end(), s.serial(),
                             [](uint64_t serial, const AudioSource* x) { return serial < x->serial(); });
  if (at != sources_.begin() && *(at - 1) == &s) return;
  sources_.insert(at, &s);
}

void Mixer::Remove(AudioSource& s) {
  auto it = std::find(sources_.begin(), sources_.end(), &s);
  if (it == sources_.end()) return;
  sources_.erase(it);
  Publish();
}

namespace {
float GainOf(const AudioSource& s) {
  float g = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
  return g >= 0 ? g : 0.0f;  // NaN
}
}  // namespace

void Mixer::List(const AudioSource& s, double position) {
  Voice v;
  v.source = s.serial();
  v.play = s.playCount_;
  v.clip = s.playingClip_;
  // A one-shot that has ended stays listed until it is played or stopped, so the
  // output plays out its tail; an output that never had it starts it at its end.
  v.position = s.playing_ ? position : static_cast<double>(v.clip->sampleCount());
  v.gain = GainOf(s);
  v.loop = s.loop;
  staging_.push_back(std::move(v));
}

void Mixer::Hand() {
  {
    std::lock_guard<std::mutex> lock(handoff_);
    pending_.swap(staging_);
    ++version_;
  }
  staging_.clear();
}

void Mixer::Step(float dt) {
  staging_.clear();
  const double samples = static_cast<double>(dt) * kSampleRate;
  for (AudioSource* s : sources_) {
    if (!s->playing_ && !s->drained_) continue;
    // A voice new to the output starts where the source stood when this frame began.
    const double before = s->position_;
    s->Advance(samples);
    if (s->playing_ || s->drained_) List(*s, before);
  }
  Hand();
}

void Mixer::Publish() {
  // Between frames: the voices of the last step, less the ones that are gone.
  staging_.clear();
  for (AudioSource* s : sources_)
    if (s->playing_ || s->drained_) List(*s, s->position_);
  Hand();
}

void Mixer::TakeSnapshot() {
  {
    std::lock_guard<std::mutex> lock(handoff_);
    if (version_ == seen_) return;
    incoming_.swap(pending_);
    seen_ = version_;
  }
  nextVoices_.clear();
  for (OutVoice& o : voices_) o.seen = false;
  for (Voice& v : incoming_) {
    OutVoice* known = nullptr;
    for (OutVoice& o : voices_)
      if (!o.seen && o.source == v.source && o.play == v.play && !o.fading) known = &o;
    OutVoice n;
    if (known) {
      known->seen = true;
      n = *known;
    } else {
      n.source = v.source;
      n.play = v.play;
      n.clip = v.clip;
      n.position = std::clamp<int64_t>(std::llround(v.position), 0, v.clip->sampleCount());
      n.lastGain = v.gain;
      n.done = n.position >= n.clip->sampleCount() && !v.loop;
    }
    n.gain = v.gain;
    n.loop = v.loop;
    nextVoices_.push_back(std::move(n));
  }
  // Sounds no longer listed were stopped or cut off: they fade out rather than click.
  for (OutVoice& o : voices_) {
    if (o.seen || o.done) continue;
    o.fading = true;
    o.gain = 0;
    nextVoices_.push_back(std::move(o));
  }
  voices_.swap(nextVoices_);
  nextVoices_.clear();
}

void Mixer::Render(OutVoice& v, float* acc, int frames) {
  if (v.done) return;
  const float* s = v.clip->samples().data();
  const int64_t n = v.clip->sampleCount();
  const float g0 = v.lastGain;
  const float dg = (v.gain - g0) / static_cast<float>(frames);
  int i = 0;
  while (i < frames) {
    if (v.position >= n) {
      if (!v.loop || n == 0) {
        v.done = true;
        break;
      }
      v.position = 0;
    }
    const int run = static_cast<int>(std::min<int64_t>(frames - i, n - v.position));
    const float* src = s + v.position;
    float* dst = acc + i;
    if (dg == 0) {
      if (g0 != 0)
        for (int k = 0; k < run; ++k) dst[k] += src[k] * g0;
    } else {
      for (int k = 0; k < run; ++k) dst[k] += src[k] * (g0 + dg * static_cast<float>(i + k + 1));
    }
    i += run;
    v.position += run;
  }
  v.lastGain = v.gain;
  if (v.fading) v.done = true;
}

void Mixer::MixMono(int frames) {
  TakeSnapshot();
  mono_.assign(static_cast<size_t>(frames), 0.0f);
  int live = 0;
  for (OutVoice& v : voices_) {
    Render(v, mono_.data(), frames);
    live += v.done ? 0 : 1;
  }
  // Fades and one-shots that have ended leave the list unless the snapshot still
  // lists them (then they stay, done, so they are not started again).
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const OutVoice& v) { return v.done && v.fading; }),
                voices_.end());
  outputVoices_.store(live, std::memory_order_relaxed);
  // Peak limiter: the envelope jumps up to every peak at once and falls back slowly,
  // so |out| = |x| * ceiling / envelope never passes the ceiling.
  static const float release = std::exp(-1.0f / (kLimiterRelease * kSampleRate));
  float env = envelope_;
  for (float& x : mono_) {
    const float a = std::fabs(x);
    env = std::max(a, env * release);
    if (env > kCeiling) x *= kCeiling / env;
  }
  envelope_ = env;
  framesMixed_.fetch_add(frames, std::memory_order_relaxed);
}

void Mixer::Mix(float* out, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  std::lock_guard<std::mutex> lock(output_);
  MixMono(frames);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out[i * channels + c] = mono_[static_cast<size_t>(i)];
}

void Mixer::Mix(int16_t* out, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  std::lock_guard<std::mutex> lock(output_);
  MixMono(frames);
  for (int i = 0; i < frames; ++i) {
    const float x = std::clamp(mono_[static_cast<size_t>(i)], -1.0f, 1.0f);
    const auto s = static_cast<int16_t>(std::lrint(x * 32767.0f));
    for (int c = 0; c < channels; ++c) out[i * channels + c] = s;
  }
}

}  // namespace hue
