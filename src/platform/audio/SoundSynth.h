#pragma once
// Makes the game's sounds from recipes (assets/audio/<name>.json) when they are first
// named, so no recorded audio ships. A recipe is a length and a list of layers, each a
// tone or noise with its own start, envelope, pitch slide, filter and volume:
//
//   { "length": 0.6, "volume": 0.8, "loop": false,
//     "layers": [ {"wave": "sine", "start": 0.0, "length": 0.2, "frequency": 523.25, "frequencyEnd": 1046.5,
//                  "attack": 0.005, "decay": 0.15, "sustain": 0.0, "release": 0.02, "volume": 0.7},
//                 {"wave": "noise", "filter": "lowpass", "cutoff": 2000, "cutoffEnd": 300, "q": 0.7} ] }
//
// Waves: "sine", "square", "triangle", "saw", "noise" (white). Any layer may pass
// through a filter ("lowpass", "bandpass", "highpass") whose cutoff slides from
// "cutoff" to "cutoffEnd". Pitch and cutoff slide exponentially over the layer.
// "vibratoRate"/"vibratoDepth" (semitones) wobble the pitch, "tremoloRate"/
// "tremoloDepth" (0..1) the level. A looping recipe is rendered a little longer and
// its tail cross-faded into its head, so it repeats without a click.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/base/Json.h"
#include "platform/base/Result.h"

namespace hue {

class AssetLibrary;
class AssetSource;

enum class SynthWave { Sine, Square, Triangle, Saw, Noise };
enum class SynthFilter { None, Lowpass, Bandpass, Highpass };

struct SoundLayer {
  SynthWave wave = SynthWave::Sine;
  float start = 0;    // seconds into the sound
  float length = -1;  // seconds; below 0: to the end of the sound
  float volume = 1;
  float frequency = 440;    // Hz, tones only
  float frequencyEnd = -1;  // below 0: no slide
  float attack = 0.005f;    // seconds up to full level
  float decay = 0;          // seconds down to the sustain level
  float sustain = 1;        // level held until the release
  float release = 0.01f;    // seconds of fade at the layer's end
  SynthFilter filter = SynthFilter::None;
  float cutoff = 1000;  // Hz
  float cutoffEnd = -1;
  float q = 0.707f;
  float vibratoRate = 0, vibratoDepth = 0;
  float tremoloRate = 0, tremoloDepth = 0;
  uint32_t seed = 0;  // noise; 0: from the layer's index
};

struct SoundRecipe {
  float length = 1;  // seconds
  float volume = 1;
  bool loop = false;
  std::vector<SoundLayer> layers;
};

class SoundSynth {
 public:
  static constexpr float kMaxLength = 10;  // seconds
  static constexpr size_t kMaxLayers = 32;
  static constexpr float kLoopCrossfade = 0.05f;  // seconds, at most a fifth of the loop

  // Reads a recipe; the errors name `file`, the path and the field (content/ContentReader.h).
  static Result<SoundRecipe> Parse(const Json& json, const std::string& file);
  // The recipe's samples at AudioClip::kSampleRate, exactly its length long. A sum of
  // layers louder than full scale is scaled down to it.
  static std::vector<float> Render(const SoundRecipe& recipe);
  static int64_t SampleCount(const SoundRecipe& recipe);

  // The clip "win" from "audio/win.json", its samples made when first read.
  static Result<std::shared_ptr<AudioClip>> Load(const AssetSource& source, std::string_view name);
  // Lets the library make clips on demand when a template first names one.
  static void InstallLoader(AssetLibrary& library);
};

}  // namespace hue
