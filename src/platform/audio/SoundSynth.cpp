/*
 * Turns a JSON recipe into audio samples in two stages. Load reads and parses the text, Parse
 * checks it into a SoundRecipe, and the clip is given a sample count and a closure that runs
 * Render when the samples are wanted. Render adds each layer into one shared buffer through
 * RenderLayer, then blends a loop's tail into its head, applies the volume and scales down peaks.
 * SampleCount serves both stages, so the count given by Load matches the samples made later.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>

#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/ContentReader.h"

namespace hue {

namespace {

constexpr double kTau = 6.28318530717958647692;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kRate = AudioClip::kSampleRate;
constexpr double kNyquist = kRate / 2;

using Need = ContentReader::Need;
using Range = ContentReader::Range;

void ParseLayer(ContentReader::Object l, float soundLength, SoundLayer& out) {
  l.Members({"wave", "start", "length", "volume", "frequency", "frequencyEnd", "attack", "decay", "sustain", "release",
             "filter", "cutoff", "cutoffEnd", "q", "vibratoRate", "vibratoDepth", "tremoloRate", "tremoloDepth",
             "seed"});
  l.Choice("wave", out.wave, {"sine", "square", "triangle", "saw", "noise"}, Need::Required);
  const bool tone = out.wave != SynthWave::Noise;
  l.Number("start", out.start, Range::From(0, soundLength));
  // A start equal to the sound's length would leave RenderLayer nothing to write: with length 0.6,
  // a start of 0.6 fails.
  if (l.ok() && out.start >= soundLength)
    l.BadValue("start", *l.Find("start"),
               "starts at or after the end of the sound (" + NumberText(soundLength) + " s)");
  l.Number("length", out.length, Range::Above(0, SoundSynth::kMaxLength));
  l.Number("volume", out.volume, Range::From(0, 4));
  if (tone) {
    l.Number("frequency", out.frequency, Range::Above(0, kNyquist), Need::Required);
    l.Number("frequencyEnd", out.frequencyEnd, Range::Above(0, kNyquist));
  } else if (l.ok()) {
    for (const char* k : {"frequency", "frequencyEnd"})
      if (l.Has(k)) {
        l.BadValue(k, *l.Find(k), "noise has no pitch; use a filter's cutoff");
        break;
      }
  }
  l.Number("attack", out.attack, Range::From(0, SoundSynth::kMaxLength));
  l.Number("decay", out.decay, Range::From(0, SoundSynth::kMaxLength));
  l.Number("sustain", out.sustain, Range::From(0, 1));
  l.Number("release", out.release, Range::From(0, SoundSynth::kMaxLength));
  l.Choice("filter", out.filter, {"none", "lowpass", "bandpass", "highpass"});
  if (out.filter != SynthFilter::None) {
    // The limit stays short of kNyquist because Svf takes tan(pi * cutoff / kRate), which grows
    // without bound towards half the rate.
    l.Number("cutoff", out.cutoff, Range::Above(0, kNyquist * 0.98), Need::Required);
    l.Number("cutoffEnd", out.cutoffEnd, Range::Above(0, kNyquist * 0.98));
    l.Number("q", out.q, Range::Above(0, 50));
  } else if (l.ok()) {
    for (const char* k : {"cutoff", "cutoffEnd", "q"})
      if (l.Has(k)) {
        l.BadValue(k, *l.Find(k), "needs a \"filter\"");
        break;
      }
  }
  l.Number("vibratoRate", out.vibratoRate, Range::From(0, 1000));
  l.Number("vibratoDepth", out.vibratoDepth, Range::From(0, 24));
  l.Number("tremoloRate", out.tremoloRate, Range::From(0, 1000));
  l.Number("tremoloDepth", out.tremoloDepth, Range::From(0, 1));
  int64_t seed = out.seed;
  if (l.Integer("seed", seed, 0, 0xFFFFFFFFll)) out.seed = static_cast<uint32_t>(seed);
}

// Softens the jumps of square and saw waves so high notes do not alias into whistles.
double PolyBlep(double t, double dt) {
  // t is the phase in [0, 1) and dt the phase step per sample, so only samples within one step of
  // the wrap change. With dt = 0.1, t = 0.05 gives -0.25 and t = 0.95 gives 0.25.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// Level at t seconds into a layer len seconds long. A zero attack or decay fails its own test, so
// neither division sees a zero. With attack 0.005, decay 0.15 and sustain 0, t = 0.08 gives x =
// 0.5 and a level of 0.25 before any release.
double Envelope(const SoundLayer& l, double t, double len) {
  double a;
  if (t < l.attack) {
    a = t / l.attack;
  } else if (t < l.attack + l.decay) {
    double x = 1 - (t - l.attack) / l.decay;
    a = l.sustain + (1 - l.sustain) * x * x;
  } else {
    a = l.sustain;
  }
  double left = len - t;
  if (l.release > 0 && left < l.release) {
    double x = std::max(0.0, left / l.release);
    a *= x * x;
  }
  return a;
}

// Zavalishin's trapezoidal state-variable filter: stable at every cutoff it can be set to.
struct Svf {
  // Filter memory carried from sample to sample, so each layer needs its own Svf, fed in time
  // order.
  double ic1 = 0, ic2 = 0;
  double Step(double v0, double cutoff, double q, SynthFilter mode) {
    double g = std::tan(kTau / 2 * cutoff / kRate), k = 1 / q;
    double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double v3 = v0 - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    switch (mode) {
      case SynthFilter::Lowpass:
        return v2;
      case SynthFilter::Bandpass:
        return v1;
      case SynthFilter::Highpass:
        return v0 - k * v1 - v2;
      case SynthFilter::None:
        break;
    }
    return v0;
  }
};

void RenderLayer(const SoundLayer& l, size_t index, std::vector<float>& buf) {
  const int64_t total = static_cast<int64_t>(buf.size());
  const int64_t s0 = std::min<int64_t>(std::llround(l.start * kRate), total);
  // An open-ended layer runs to the end of the buffer, which for a loop includes the overhang
  // Render cross-fades.
  const double len = l.length < 0 ? static_cast<double>(total - s0) / kRate : l.length;
  const int64_t count = std::min<int64_t>(std::llround(len * kRate), total - s0);
  if (count <= 0) return;
  // Slides multiply by a constant factor per sample: 440 to 880 Hz over 2 steps uses 1.414, giving
  // 440, 622, 880. The floor of 1 keeps the exponent from exploding for tiny lengths.
  const double steps = std::max(1.0, len * kRate);
  double f = l.frequency;
  const double fMul = l.frequencyEnd > 0 ? std::pow(l.frequencyEnd / l.frequency, 1 / steps) : 1;
  double cut = l.cutoff;
  const double cutMul = l.cutoffEnd > 0 ? std::pow(l.cutoffEnd / l.cutoff, 1 / steps) : 1;
  uint32_t rng = l.seed ? l.seed : static_cast<uint32_t>(index + 1) * 2654435761u;
  // Xorshift turns 0 into 0 for ever, which would output a constant -1.
  if (!rng) rng = 1;
  double phase = 0;
  Svf svf;
  for (int64_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / kRate;
    double freq = f;
    // Depth 12 swings 440 Hz between 220 and 880. Only the local freq is bent, so the wobble does
    // not build up in f.
    if (l.vibratoDepth > 0) freq *= std::exp2(l.vibratoDepth / 12 * std::sin(kTau * l.vibratoRate * t));
    // Vibrato can lift a legal frequency past kNyquist. Capping the step at half a cycle also
    // keeps phase below 1.5, so the single subtraction below is enough to wrap it.
    const double dt = std::min(freq / kRate, 0.5);
    double y = 0;
    switch (l.wave) {
      case SynthWave::Sine:
        y = std::sin(kTau * phase);
        break;
      case SynthWave::Square:
        // A square jumps up at phase 0 and down at 0.5, so the second correction is shifted half a
        // cycle and subtracted.
        y = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
        break;
      case SynthWave::Triangle:
        y = 1 - 4 * std::fabs(phase - 0.5);
        break;
      case SynthWave::Saw:
        y = 2 * phase - 1 - PolyBlep(phase, dt);
        break;
      case SynthWave::Noise:
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        y = static_cast<double>(rng) / 2147483648.0 - 1;
        break;
    }
    phase += dt;
    if (phase >= 1) phase -= 1;
    // Filtering comes before the envelope, so the release also fades out a filter that is still
    // ringing.
    if (l.filter != SynthFilter::None) y = svf.Step(y, cut, l.q, l.filter);
    double level = Envelope(l, t, len) * l.volume;
    if (l.tremoloDepth > 0) level *= 1 - l.tremoloDepth * (0.5 + 0.5 * std::sin(kTau * l.tremoloRate * t));
    buf[static_cast<size_t>(s0 + k)] += static_cast<float>(y * level);
    f *= fMul;
    cut *= cutMul;
  }
}

}  // namespace

Result<SoundRecipe> SoundSynth::Parse(const Json& json, const std::string& file) {
  SoundRecipe out;
  ContentReader reader(file);
  ContentReader::Object r = reader.Root(json);
  r.Members({"length", "volume", "loop", "layers"});
  r.Number("length", out.length, Range::Above(0, kMaxLength), Need::Required);
  r.Number("volume", out.volume, Range::From(0, 4));
  r.Bool("loop", out.loop);
  const Json* layers = r.List("layers", Need::Required, 1);
  // Every layer is synthesised and mixed sample by sample.
  if (layers && layers->size() > kMaxLayers)
    r.Fail("layers", "has " + std::to_string(layers->size()) + " layers; at most " + std::to_string(kMaxLayers));
  // Layers are read only once the fields above hold, since each start is checked against
  // out.length; the first bad layer ends the loop.
  if (layers && reader.ok())
    for (size_t i = 0; i < layers->size() && reader.ok(); ++i) {
      SoundLayer l;
      ParseLayer(r.Item("layers", *layers, i), out.length, l);
      out.layers.push_back(l);
    }
  if (Status s = reader.status(); !s) return s.error();
  return out;
}

int64_t SoundSynth::SampleCount(const SoundRecipe& recipe) {
  return std::max<int64_t>(1, std::llround(recipe.length * kRate));
}

std::vector<float> SoundSynth::Render(const SoundRecipe& recipe) {
  const int64_t n = SampleCount(recipe);
  // A loop of 1000 samples fades over at most 200. Under 5 samples fade is 0 and the blending
  // loop, which divides by it, does not run.
  const int64_t fade = recipe.loop ? std::min<int64_t>(std::llround(kLoopCrossfade * kRate), n / 5) : 0;
  std::vector<float> buf(static_cast<size_t>(n + fade), 0.0f);
  for (size_t i = 0; i < recipe.layers.size(); ++i) RenderLayer(recipe.layers[i], i, buf);
  // The sound carries on past its end by `fade`; that overhang fades into the head, so
  // the last sample runs on into the first when it repeats.
  for (int64_t k = 0; k < fade; ++k) {
    // The squares of the two gains add to 1, which holds the power steady. With fade = 2 the head
    // gets 0.38 then 0.92, the overhang 0.92 then 0.38.
    double x = (static_cast<double>(k) + 0.5) / static_cast<double>(fade) * kHalfPi;
    buf[static_cast<size_t>(k)] =
        static_cast<float>(buf[static_cast<size_t>(k)] * std::sin(x) + buf[static_cast<size_t>(n + k)] * std::cos(x));
  }
  buf.resize(static_cast<size_t>(n));
  // Measured after the volume and used only to scale down: a peak of 1.6 turns a 0.8 sample into
  // 0.5.
  float peak = 0;
  for (float& s : buf) {
    s *= recipe.volume;
    peak = std::max(peak, std::fabs(s));
  }
  if (peak > 1)
    for (float& s : buf) s /= peak;
  return buf;
}

Result<std::shared_ptr<AudioClip>> SoundSynth::Load(const AssetSource& source, std::string_view name) {
  const std::string file = "audio/" + std::string(name) + ".json";
  Result<std::string> text = source.Read(file);
  if (!text) return Error{"no sound \"" + std::string(name) + "\" (" + text.error().message + ")"};
  ContentReader reader(file);
  std::optional<Json> j = reader.Parse(*text);
  if (!j) return reader.status().error();
  Result<SoundRecipe> recipe = Parse(*j, file);
  if (!recipe) return recipe.error();
  // Its length is known now; its samples are made when first mixed.
  const int64_t count = SampleCount(*recipe);
  // The closure owns the recipe because it outlives this call; count is taken before the move
  // empties recipe.
  return std::make_shared<AudioClip>(std::string(name), count, [r = std::move(*recipe)] { return Render(r); });
}

void SoundSynth::InstallLoader(AssetLibrary& library) {
  library.SetLoader<AudioClip>([](AssetLibrary& lib, std::string_view name) { return Load(lib.source(), name); });
}

}  // namespace hue
