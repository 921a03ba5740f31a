#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/core/Reflection.h"

namespace hue {

namespace {

constexpr double kTau = 6.28318530717958647692;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kRate = AudioClip::kSampleRate;
constexpr double kNyquist = kRate / 2;

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// Reads the fields of one JSON object, first error wins; `path` prefixes field names.
class FieldReader {
 public:
  FieldReader(const Json& obj, std::string path) : obj_(obj), path_(std::move(path)) {}

  std::string error;

  bool Known(std::initializer_list<const char*> keys) {
    for (auto it = obj_.begin(); it != obj_.end() && error.empty(); ++it) {
      bool found = false;
      for (const char* k : keys) found = found || it.key() == k;
      if (!found) Fail(it.key(), "unknown field");
    }
    return error.empty();
  }
  bool Has(const char* key) const { return obj_.contains(key); }

  // A number in [lo, hi], or above lo when `above` is set.
  void Number(const char* key, float& out, double lo, double hi, bool above = false, bool required = false) {
    if (!error.empty()) return;
    auto it = obj_.find(key);
    if (it == obj_.end()) {
      if (required) Fail(key, "missing");
      return;
    }
    if (!it->is_number()) return Fail(key, "expected a number, found " + JsonTypeName(*it));
    double v = it->get<double>();
    if (!std::isfinite(v) || (above ? v <= lo : v < lo) || v > hi)
      return Fail(key, std::string("expected a number ") + (above ? "above " : "from ") + Num(lo) +
                           (above ? " up to " : " to ") + Num(hi) + ", found " + it->dump());
    out = static_cast<float>(v);
  }
  void Bool(const char* key, bool& out) {
    if (!error.empty()) return;
    auto it = obj_.find(key);
    if (it == obj_.end()) return;
    if (!it->is_boolean()) return Fail(key, "expected true or false, found " + JsonTypeName(*it));
    out = it->get<bool>();
  }
  void Seed(const char* key, uint32_t& out) {
    if (!error.empty()) return;
    auto it = obj_.find(key);
    if (it == obj_.end()) return;
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 0xFFFFFFFFll)
      return Fail(key, "expected a whole number from 0 to 4294967295, found " + it->dump());
    out = static_cast<uint32_t>(it->get<int64_t>());
  }
  template <class E>
  void Choice(const char* key, E& out, std::initializer_list<const char*> names, bool required = false) {
    if (!error.empty()) return;
    auto it = obj_.find(key);
    if (it == obj_.end()) {
      if (required) Fail(key, "missing");
      return;
    }
    std::string list;
    int i = 0;
    for (const char* n : names) {
      if (it->is_string() && it->get<std::string>() == n) {
        out = static_cast<E>(i);
        return;
      }
      list += (i ? ", \"" : "\"") + std::string(n) + "\"";
      ++i;
    }
    Fail(key, "expected one of " + list + ", found " + it->dump());
  }
  void Fail(const std::string& key, const std::string& what) {
    if (error.empty()) error = path_ + key + ": " + what;
  }

 private:
  const Json& obj_;
  std::string path_;
};

std::string ParseLayer(const Json& j, const std::string& path, float soundLength, SoundLayer& l) {
  if (!j.is_object()) return path + ": expected an object, found " + JsonTypeName(j);
  FieldReader r(j, path + ".");
  r.Known({"wave", "start", "length", "volume", "frequency", "frequencyEnd", "attack", "decay", "sustain", "release",
           "filter", "cutoff", "cutoffEnd", "q", "vibratoRate", "vibratoDepth", "tremoloRate", "tremoloDepth", "seed"});
  r.Choice("wave", l.wave, {"sine", "square", "triangle", "saw", "noise"}, true);
  const bool tone = l.wave != SynthWave::Noise;
  r.Number("start", l.start, 0, soundLength);
  if (r.error.empty() && l.start >= soundLength)
    r.Fail("start", "starts at or after the end of the sound (" + Num(soundLength) + " s)");
  r.Number("length", l.length, 0, SoundSynth::kMaxLength, true);
  r.Number("volume", l.volume, 0, 4);
  if (tone) {
    r.Number("frequency", l.frequency, 0, kNyquist, true, true);
    r.Number("frequencyEnd", l.frequencyEnd, 0, kNyquist, true);
  } else if (r.error.empty() && (r.Has("frequency") || r.Has("frequencyEnd"))) {
    r.Fail(r.Has("frequency") ? "frequency" : "frequencyEnd", "noise has no pitch; use a filter's cutoff");
  }
  r.Number("attack", l.attack, 0, SoundSynth::kMaxLength);
  r.Number("decay", l.decay, 0, SoundSynth::kMaxLength);
  r.Number("sustain", l.sustain, 0, 1);
  r.Number("release", l.release, 0, SoundSynth::kMaxLength);
  r.Choice("filter", l.filter, {"none", "lowpass", "bandpass", "highpass"});
  const bool filtered = l.filter != SynthFilter::None;
  if (filtered) {
    r.Number("cutoff", l.cutoff, 0, kNyquist * 0.98, true, true);
    r.Number("cutoffEnd", l.cutoffEnd, 0, kNyquist * 0.98, true);
    r.Number("q", l.q, 0, 50, true);
  } else if (r.error.empty()) {
    for (const char* k : {"cutoff", "cutoffEnd", "q"})
      if (r.Has(k)) {
        r.Fail(k, "needs a \"filter\"");
        break;
      }
  }
  r.Number("vibratoRate", l.vibratoRate, 0, 1000);
  r.Number("vibratoDepth", l.vibratoDepth, 0, 24);
  r.Number("tremoloRate", l.tremoloRate, 0, 1000);
  r.Number("tremoloDepth", l.tremoloDepth, 0, 1);
  r.Seed("seed", l.seed);
  return r.error;
}

// Softens the jumps of square and saw waves so high notes do not alias into whistles.
double PolyBlep(double t, double dt) {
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
  const double len = l.length < 0 ? static_cast<double>(total - s0) / kRate : l.length;
  const int64_t count = std::min<int64_t>(std::llround(len * kRate), total - s0);
  if (count <= 0) return;
  const double steps = std::max(1.0, len * kRate);
  double f = l.frequency;
  const double fMul = l.frequencyEnd > 0 ? std::pow(l.frequencyEnd / l.frequency, 1 / steps) : 1;
  double cut = l.cutoff;
  const double cutMul = l.cutoffEnd > 0 ? std::pow(l.cutoffEnd / l.cutoff, 1 / steps) : 1;
  uint32_t rng = l.seed ? l.seed : static_cast<uint32_t>(index + 1) * 2654435761u;
  if (!rng) rng = 1;
  double phase = 0;
  Svf svf;
  for (int64_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / kRate;
    double freq = f;
    if (l.vibratoDepth > 0) freq *= std::exp2(l.vibratoDepth / 12 * std::sin(kTau * l.vibratoRate * t));
    const double dt = std::min(freq / kRate, 0.5);
    double y = 0;
    switch (l.wave) {
      case SynthWave::Sine:
        y = std::sin(kTau * phase);
        break;
      case SynthWave::Square:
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
    if (l.filter != SynthFilter::None) y = svf.Step(y, cut, l.q, l.filter);
    double level = Envelope(l, t, len) * l.volume;
    if (l.tremoloDepth > 0) level *= 1 - l.tremoloDepth * (0.5 + 0.5 * std::sin(kTau * l.tremoloRate * t));
    buf[static_cast<size_t>(s0 + k)] += static_cast<float>(y * level);
    f *= fMul;
    cut *= cutMul;
  }
}

}  // namespace

std::string SoundSynth::Parse(const Json& json, SoundRecipe& out) {
  out = SoundRecipe{};
  if (!json.is_object()) return "expected an object, found " + JsonTypeName(json);
  FieldReader r(json, "");
  r.Known({"length", "volume", "loop", "layers"});
  r.Number("length", out.length, 0, kMaxLength, true, true);
  r.Number("volume", out.volume, 0, 4);
  r.Bool("loop", out.loop);
  if (!r.error.empty()) return r.error;
  auto it = json.find("layers");
  if (it == json.end()) return "layers: missing";
  if (!it->is_array() || it->empty()) return "layers: expected a list of at least one layer, found " + it->dump();
  for (size_t i = 0; i < it->size(); ++i) {
    SoundLayer l;
    std::string err = ParseLayer((*it)[i], "layers[" + std::to_string(i) + "]", out.length, l);
    if (!err.empty()) return err;
    out.layers.push_back(l);
  }
  return {};
}

std::vector<float> SoundSynth::Render(const SoundRecipe& recipe) {
  const int64_t n = std::max<int64_t>(1, std::llround(recipe.length * kRate));
  const int64_t fade = recipe.loop ? std::min<int64_t>(std::llround(kLoopCrossfade * kRate), n / 5) : 0;
  std::vector<float> buf(static_cast<size_t>(n + fade), 0.0f);
  for (size_t i = 0; i < recipe.layers.size(); ++i) RenderLayer(recipe.layers[i], i, buf);
  // The sound carries on past its end by `fade`; that overhang fades into the head, so
  // the last sample runs on into the first when it repeats.
  for (int64_t k = 0; k < fade; ++k) {
    double x = (static_cast<double>(k) + 0.5) / static_cast<double>(fade) * kHalfPi;
    buf[static_cast<size_t>(k)] =
        static_cast<float>(buf[static_cast<size_t>(k)] * std::sin(x) + buf[static_cast<size_t>(n + k)] * std::cos(x));
  }
  buf.resize(static_cast<size_t>(n));
  float peak = 0;
  for (float& s : buf) {
    s *= recipe.volume;
    peak = std::max(peak, std::fabs(s));
  }
  if (peak > 1)
    for (float& s : buf) s /= peak;
  return buf;
}

std::shared_ptr<AudioClip> SoundSynth::Load(const AssetSource& source, std::string_view name, std::string& error) {
  const std::string file = "audio/" + std::string(name) + ".json";
  std::string text;
  if (!source.Read(file, text, error)) {
    error = "no sound \"" + std::string(name) + "\" (" + error + ")";
    return nullptr;
  }
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = file + ": malformed JSON";
    return nullptr;
  }
  SoundRecipe recipe;
  std::string err = Parse(j, recipe);
  if (!err.empty()) {
    error = file + ": " + err;
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::string(name), Render(recipe));
}

void SoundSynth::InstallLoader(AssetLibrary& library) {
  library.SetLoader<AudioClip>(
      [](AssetLibrary& lib, std::string_view name, std::string& error) { return Load(lib.source(), name, error); });
}

}  // namespace hue
