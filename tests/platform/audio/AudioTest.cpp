/*
 * Checks sound from recipe to output. The first half renders the embedded JSON recipes through
 * SoundSynth and measures level, peak and zero crossings instead of comparing stored waveforms,
 * then feeds in bad recipes and compares the error texts. The second half puts AudioSource
 * components in a TestWorld and drives two separate clocks: stepping the world moves each source's
 * own play position, while calling Mix pulls samples from the mixer at its own pace. Sources and
 * output therefore keep separate positions, and many checks compare the two. A change to a source
 * is followed by a step before the next pull, and a pull that may still hold a fade is discarded
 * before silence is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "platform/PlatformTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundSynth.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// The sample counts worked out below rest on this being 44100: at 60 steps a second, one world
// step is 735 samples.
constexpr int kRate = AudioClip::kSampleRate;

// The end is clamped to the vector, so the default covers everything from the start index on. An
// empty or reversed range gives 0 instead of dividing by zero.
float Rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  // Summed in double, because tens of thousands of small squares added in float would lose
  // precision.
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  // std::max keeps p when x is NaN, so a NaN sample would not show up here. The recipe test checks
  // isfinite separately for that reason.
  for (float x : s) p = std::max(p, std::fabs(x));
  return p;
}

// Zero crossings per second over [from, to) seconds: follows the pitch of the loudest part.
float CrossingRate(const std::vector<float>& s, float from, float to) {
  // Only the end is clamped, and the division below uses the requested span, so keep the window
  // inside the clip or the rate comes out too low.
  size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
  int n = 0;
  // Zero counts as positive, so a sample resting exactly on zero is not counted twice. A pure tone
  // crosses twice per period: 440 Hz over 0.1 s gives about 88 crossings, a rate near 880.
  for (size_t i = a + 1; i < b; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return float(n) / (to - from);
}

// Walks the embedded table up to its entry with a null path and keeps the bare names that the
// loader expects.
std::vector<std::string> RecipeNames() {
  std::vector<std::string> names;
  for (const EmbeddedFile* f = EmbeddedFiles(); f->path; ++f) {
    std::string p = f->path;
    // The prefix is 6 characters and the suffix 5, so more than 11 means the name is not empty.
    // "audio/win.json" has 14, which leaves the 3 characters of "win".
    if (p.rfind("audio/", 0) == 0 && p.size() > 11 && p.compare(p.size() - 5, 5, ".json") == 0)
      names.push_back(p.substr(6, p.size() - 11));
  }
  return names;
}

// Goes straight to SoundSynth without an AssetLibrary, so these tests depend on the shipped
// recipes and not on the library's sharing.
std::shared_ptr<AudioClip> LoadReal(const std::string& name) {
  return test::Must(SoundSynth::Load(AssetSource::Embedded(EmbeddedFiles()), name));
}

TEST(SoundContentTest, EveryRecipeMakesAnAudibleClipOfItsLength) {
  std::vector<std::string> names = RecipeNames();
  std::set<std::string> have(names.begin(), names.end());
  // This list is a minimum: further recipes may exist, and the loop below holds them to the same
  // checks.
  for (const char* needed : {"win", "lose", "coin", "join1", "join2", "join3", "rainbow_join", "death1", "death2",
                             "death3", "attack1", "attack2", "attack3", "drown", "obstacle_complete", "spray"})
    EXPECT_TRUE(have.count(needed)) << "no recipe for " << needed;

  AssetSource source = AssetSource::Embedded(EmbeddedFiles());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string text = test::Must(source.Read("audio/" + name + ".json"));
    // Read from the raw JSON, so the expected sample count does not depend on the recipe parser
    // under test.
    const float length = Json::parse(text)["length"].get<float>();
    auto clip = LoadReal(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleCount(), std::llround(length * kRate));
    // Must come before the first call to samples(), which is what synthesizes the clip and turns
    // made() true.
    EXPECT_FALSE(clip->made()) << "loading knows the length and synthesizes nothing";
    EXPECT_EQ(clip->name(), name);
    EXPECT_EQ(static_cast<int64_t>(clip->samples().size()), clip->sampleCount());
    EXPECT_TRUE(clip->made());
    for (float x : clip->samples()) ASSERT_TRUE(std::isfinite(x));
    // The two lower bounds catch different failures: a single click could reach the peak yet leave
    // the average level near zero.
    EXPECT_GT(Rms(clip->samples()), 0.03f);
    EXPECT_LE(Peak(clip->samples()), 1.0f);
    EXPECT_GT(Peak(clip->samples()), 0.2f);
  }
}

TEST(SoundContentTest, EffectsHaveTheirShape) {
  // Short hits stay short; the win climbs and the loss sinks.
  for (const char* quick : {"join1", "join2", "join3", "attack1", "attack2", "attack3", "coin"}) {
    auto c = LoadReal(quick);
    ASSERT_TRUE(c);
    EXPECT_LE(c->length(), 0.5f) << quick;
  }
  for (const char* thud : {"death1", "death2", "death3"}) {
    auto c = LoadReal(thud);
    ASSERT_TRUE(c);
    EXPECT_LE(c->length(), 0.4f) << thud;
    // A falling pitch shows as more crossings in the first 50 ms than between 150 and 220 ms. Both
    // windows must lie within the clip for the rates to compare fairly.
    EXPECT_GT(CrossingRate(c->samples(), 0.0f, 0.05f), CrossingRate(c->samples(), 0.15f, 0.22f)) << thud;
  }
  auto join1 = LoadReal("join1"), join3 = LoadReal("join3");
  ASSERT_TRUE(join1 && join3);
  EXPECT_LT(CrossingRate(join1->samples(), 0, 0.1f), CrossingRate(join3->samples(), 0, 0.1f));

  auto win = LoadReal("win"), lose = LoadReal("lose"), rainbow = LoadReal("rainbow_join");
  ASSERT_TRUE(win && lose && rainbow);
  // Crossing rates are compared as ratios within one clip, so a recipe can be transposed without
  // breaking the test as long as its rise or fall stays this large.
  EXPECT_GT(CrossingRate(win->samples(), 0.40f, 0.6f), 1.5f * CrossingRate(win->samples(), 0.0f, 0.1f));
  EXPECT_LT(CrossingRate(lose->samples(), 0.9f, 1.2f), 0.7f * CrossingRate(lose->samples(), 0.0f, 0.25f));
  EXPECT_GT(CrossingRate(rainbow->samples(), 0.6f, 0.75f), 2.0f * CrossingRate(rainbow->samples(), 0.0f, 0.15f));
}

// Largest step between neighbouring samples, the wrap from last to first excluded.
float LargestStep(const std::vector<float>& s) {
  float m = 0;
  for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
  return m;
}

TEST(SoundContentTest, LoopingRecipesRepeatWithoutAJump) {
  auto spray = LoadReal("spray");
  ASSERT_TRUE(spray);
  const auto& s = spray->samples();
  // The wrap from last sample to first is played like any other step, so it may be no larger than
  // the largest step inside the clip.
  EXPECT_LE(std::fabs(s.back() - s.front()), LargestStep(s));
  // Level stays even across the wrap: no dip or swell from the cross-fade.
  const size_t tenth = s.size() / 10;
  // Compares the first tenth, next to the wrap, with the fifth tenth, far from it. A ratio within
  // 0.25 of 1 counts as even.
  EXPECT_NEAR(Rms(s, 0, tenth) / Rms(s, 4 * tenth, 5 * tenth), 1.0f, 0.25f);

  // A tone that does not fit a whole number of periods into the loop would click.
  SoundRecipe r;
  r.length = 0.5f;
  SoundLayer tone;
  tone.frequency = 433.3f;
  // With no attack or release the plain render does not fade to zero at its ends, so the mismatch
  // between them stays visible.
  tone.attack = tone.release = 0;
  r.layers = {tone};
  std::vector<float> plain = SoundSynth::Render(r);
  r.loop = true;
  std::vector<float> looped = SoundSynth::Render(r);
  ASSERT_EQ(looped.size(), plain.size());
  // About 0.062 here, from 2 pi times 433.3 over 44100. The looped wrap may be at most one and a
  // half times that.
  const float step = 2 * 3.14159f * 433.3f / kRate;  // the sine's largest step
  // Half a second holds 216.65 periods, so a unit sine stops 0.65 into a period, near -0.81, while
  // it began near 0. This proves the tone really needs the loop treatment.
  EXPECT_GT(std::fabs(plain.back() - plain.front()), 0.5f);
  EXPECT_LT(std::fabs(looped.back() - looped.front()), 1.5f * step);
}

TEST(SoundSynthTest, RecipeErrorsNameTheField) {
  struct Case {
    const char* json;
    // Only a part of the message has to match, so the text after a trailing colon can be reworded
    // freely.
    const char* mustName;
  };
  // Each recipe breaks one rule. Faults in the recipe's own members are reported under "(root)",
  // faults inside a layer under its zero-based index, so the second layer is "layers[1]". A layer
  // that is not an object at all is reported by the root.
  const Case cases[] = {
      {R"({"layers": [{"wave": "sine", "frequency": 440}]})", "(root): length: missing"},
      {R"({"length": -1, "layers": [{"wave": "sine", "frequency": 440}]})",
       "(root): length: bad value -1: must be above 0, up to 10"},
      {R"({"length": 30, "layers": [{"wave": "sine", "frequency": 440}]})", "(root): length: bad value 30:"},
      {R"({"length": 1, "layers": []})", "(root): layers: expected a list of at least 1, found a list of 0"},
      {R"({"length": 1})", "(root): layers: missing"},
      {R"({"length": 1, "pitch": 3, "layers": [{"wave": "sine", "frequency": 440}]})", "(root): pitch: unknown member"},
      {R"({"length": 1, "loop": 1, "layers": [{"wave": "sine", "frequency": 440}]})",
       "(root): loop: expected true or false, found an integer"},
      {R"({"length": 1, "layers": [{"wave": "sine", "frequency": 440}, {"wave": "sine", "frequency": "high"}]})",
       "layers[1]: frequency: expected a number, found a string"},
      {R"({"length": 1, "layers": [{"wave": "sine"}]})", "layers[0]: frequency: missing"},
      {R"({"length": 1, "layers": [{"wave": "sine", "frequency": 30000}]})", "layers[0]: frequency: bad value 30000:"},
      {R"({"length": 1, "layers": [{"wave": "pulse", "frequency": 440}]})",
       "layers[0]: wave: bad value \"pulse\": not one of sine, square"},
      {R"({"length": 1, "layers": [{"frequency": 440}]})", "layers[0]: wave: missing"},
      {R"({"length": 1, "layers": [{"wave": "sine", "freq": 440}]})", "layers[0]: freq: unknown member"},
      {R"({"length": 1, "layers": [{"wave": "sine", "frequency": 440, "start": 1}]})",
       "layers[0]: start: bad value 1:"},
      {R"({"length": 1, "layers": [{"wave": "sine", "frequency": 440, "sustain": 2}]})",
       "layers[0]: sustain: bad value 2: must be from 0 to 1"},
      {R"({"length": 1, "layers": [{"wave": "sine", "frequency": 440, "attack": -0.1}]})",
       "layers[0]: attack: bad value -0.1:"},
      {R"({"length": 1, "layers": [{"wave": "noise", "frequency": 440}]})",
       "layers[0]: frequency: bad value 440: noise has no pitch"},
      {R"({"length": 1, "layers": [{"wave": "noise", "cutoff": 440}]})",
       "layers[0]: cutoff: bad value 440: needs a \"filter\""},
      {R"({"length": 1, "layers": [{"wave": "noise", "filter": "lowpass"}]})", "layers[0]: cutoff: missing"},
      {R"({"length": 1, "layers": [{"wave": "noise", "filter": "notch", "cutoff": 1}]})",
       "layers[0]: filter: bad value \"notch\":"},
      {R"({"length": 1, "layers": [{"wave": "noise", "seed": -4}]})", "layers[0]: seed: bad value -4:"},
      {R"({"length": 1, "layers": [7]})", "(root): layers[0]: expected an object, found an integer"},
      {R"([1, 2])", "(root): expected an object"},
  };
  for (const Case& c : cases) {
    std::string err = test::ErrorOf(SoundSynth::Parse(Json::parse(c.json), "audio/bad.json"));
    // rfind with position 0 can match only at the start, so this demands that the message begins
    // with the path handed to Parse.
    EXPECT_EQ(err.rfind("audio/bad.json: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.mustName), std::string::npos) << c.json << "\n  gave: " << err;
  }
  EXPECT_TRUE(SoundSynth::Parse(Json::parse(R"({"length": 0.2, "layers": [{"wave": "saw", "frequency": 220,
      "frequencyEnd": 110, "filter": "bandpass", "cutoff": 900, "q": 2, "vibratoRate": 5, "vibratoDepth": 1}]})"),
                                "audio/good.json"));
}

// Files as the embedded table the game ships, for loader and template tests.
class AudioFiles {
 public:
  explicit AudioFiles(std::map<std::string, std::string> files) : texts_(std::move(files)) {
    // The loop binds by reference because the table stores pointers into these very strings; a
    // copy would leave them dangling. The map is not changed afterwards, so they stay valid.
    for (auto& [path, text] : texts_)
      table_.push_back({path.c_str(), reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    // The null path marks the end of the table. It has to be in place before data() is taken,
    // since a later push_back could move the array.
    table_.push_back({nullptr, nullptr, 0});
    library = std::make_unique<AssetLibrary>(AssetSource::Embedded(table_.data()));
    SoundSynth::InstallLoader(*library);
  }
  std::unique_ptr<AssetLibrary> library;

 private:
  // Owns the bytes that table_ points to, so both must live as long as the library reads from
  // them.
  std::map<std::string, std::string> texts_;
  std::vector<EmbeddedFile> table_;
};

TEST(SoundSynthTest, LoaderErrorsNameTheFile) {
  RegisterPlatformTypes();
  AudioFiles files({{"audio/bad.json", R"({"length": 1, "layers": [{"wave": "sine", "frequency": -2}]})"},
                    {"audio/broken.json", R"({"length": 1, "layers": [)"},
                    {"audio/good.json", R"({"length": 0.1, "layers": [{"wave": "sine", "frequency": 440}]})"},
                    {"a/Box.json", R"({"name": "Box", "components": [{"type": "AudioSource", "clip": "bad"}]})"}});
  AssetLibrary& lib = *files.library;
  std::string err = test::ErrorOf(lib.Load<AudioClip>("bad"));
  EXPECT_NE(err.find("audio/bad.json: layers[0]: frequency: bad value -2"), std::string::npos) << err;
  err = test::ErrorOf(lib.Load<AudioClip>("broken"));
  EXPECT_NE(err.find("audio/broken.json: malformed JSON"), std::string::npos) << err;
  err = test::ErrorOf(lib.Load<AudioClip>("nothing"));
  EXPECT_NE(err.find("no sound \"nothing\""), std::string::npos) << err;
  // From the audio folder this path would lead to a/Box.json, which is in the table, so the
  // refusal is about leaving the folder and not about a missing file.
  EXPECT_NE(test::ErrorOf(lib.Load<AudioClip>("../a/Box")).find("refused"), std::string::npos);
  // Made once, then shared.
  auto a = test::Must(lib.Load<AudioClip>("good"));
  EXPECT_TRUE(a);
  EXPECT_EQ(a, test::Must(lib.Load<AudioClip>("good")));

  // A template naming a bad clip fails to load with the same reason.
  err = test::ErrorOf(lib.LoadTemplate("a/Box"));
  EXPECT_NE(err.find("audio/bad.json: layers[0]: frequency: bad value -2"), std::string::npos) << err;
}

// Sources and the mixer, on clips made in the test so the mix is easy to predict.
class AudioSourceTest : public ::testing::Test {
 protected:
  // A constant clip makes each mixed sample equal to the gain times the value, whatever the
  // position. Rounding keeps 0.11 s at exactly 4851 samples.
  static std::shared_ptr<AudioClip> Level(float seconds, float value) {
    return std::make_shared<AudioClip>("level", std::vector<float>(size_t(std::lround(seconds * kRate)), value));
  }
  // Rises from just above 0 to exactly 0.5, with no zero sample, so a shifted, skipped or repeated
  // sample is noticed and silence cannot be mistaken for the clip.
  static std::shared_ptr<AudioClip> Ramp(int samples) {
    std::vector<float> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) s[size_t(i)] = 0.5f * float(i + 1) / float(samples);
    return std::make_shared<AudioClip>("ramp", std::move(s));
  }
  // The world owns the source, so the reference is good only until its object is destroyed or the
  // world is reset.
  AudioSource& Source(std::shared_ptr<AudioClip> clip, bool play = true) {
    SceneObject& o = w->CreateObject("Sound");
    auto* s = o.AddComponent<AudioSource>();
    // Turned off so that playCount counts only the explicit Play calls in the test.
    s->playOnAwake = false;
    s->clip = std::move(clip);
    if (play) s->Play();
    return *s;
  }
  // Looked up on each call because a reset world comes with a different mixer.
  Mixer& mixer() { return Mixer::Of(*w); }
  // Pulls mono float frames. Each call continues where the last one ended, so back-to-back calls
  // read one continuous stream.
  std::vector<float> Mix(int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    mixer().Mix(out.data(), frames, 1);
    return out;
  }

  test::TestWorld w;
};

TEST_F(AudioSourceTest, AOneShotRunsOnHeadlessAndStopsAtItsEnd) {
  AudioSource& s = Source(Level(0.11f, 0.5f));  // 4851 samples; a frame is 735
  EXPECT_TRUE(s.isPlaying());
  // Six steps cover 4410 of the 4851 samples, so the clip is still running; the seventh reaches
  // 5145 and ends it.
  w.Step(6);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.timeSamples(), 6 * 735, 1);
  EXPECT_NEAR(s.time(), 0.1f, 1e-3f);
  w.Step();
  EXPECT_FALSE(s.isPlaying());
  // Ending rewinds the position to 0 but leaves playCount alone, which counts starts.
  EXPECT_EQ(s.time(), 0.0f);
  EXPECT_EQ(s.playCount(), 1);
  w.Step(3);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.playCount(), 1);

  // No clip, no sound: the source neither plays nor counts it.
  AudioSource& empty = Source(nullptr);
  EXPECT_FALSE(empty.isPlaying());
  EXPECT_EQ(empty.playCount(), 0);
}

TEST_F(AudioSourceTest, TheOutputPlaysTheWholeOneShotThenSilence) {
  auto ramp = Ramp(3000);
  Source(ramp);
  w.Step();
  std::vector<float> out = Mix(4000);
  // The step has already moved the source 735 samples on, yet the output begins at sample 0: a
  // late pull delays the sound and loses none of it.
  for (int i = 0; i < 3000; ++i) ASSERT_FLOAT_EQ(out[size_t(i)], ramp->samples()[size_t(i)]) << i;
  for (int i = 3000; i < 4000; ++i) ASSERT_EQ(out[size_t(i)], 0.0f) << i;
  // The main thread has stopped it by now; the output does not start it again.
  w.Step(6);
  EXPECT_EQ(Peak(Mix(2000)), 0.0f);
  EXPECT_EQ(mixer().outputVoices(), 0);
}

TEST_F(AudioSourceTest, PlayingAgainCutsOffTheFirstSoundAndRestarts) {
  auto first = Level(1.0f, 0.25f), second = Level(1.0f, 0.5f);
  AudioSource& s = Source(first);
  w.Step(10);
  EXPECT_NEAR(s.time(), 10.0f / 60.0f, 1e-3f);
  EXPECT_FLOAT_EQ(Mix(512).back(), 0.25f);

  // The pool hands the oldest source a new clip: the old sound ends, the new one starts at 0.
  s.clip = second;
  s.Play();
  EXPECT_EQ(s.playCount(), 2);
  EXPECT_EQ(s.time(), 0.0f);
  w.Step();
  EXPECT_NEAR(s.time(), 1.0f / 60.0f, 1e-4f);
  std::vector<float> during = Mix(512);  // the first fades out under the second
  // The new clip enters at full level while the old one fades linearly to nothing over the buffer.
  // The first sample is 0.5 + 0.25 * 511/512, about 0.7495, and the last is 0.5 alone.
  EXPECT_FLOAT_EQ(during.front(), 0.5f + 0.25f * (1 - 1.0f / 512));
  EXPECT_FLOAT_EQ(during.back(), 0.5f);
  for (float x : Mix(512)) ASSERT_FLOAT_EQ(x, 0.5f);
  // The faded voice has been dropped, so only the restarted one remains.
  EXPECT_EQ(mixer().outputVoices(), 1);

  // Play on a playing source with the same clip restarts it too.
  w.Step(5);
  s.Play();
  EXPECT_EQ(s.playCount(), 3);
  EXPECT_EQ(s.timeSamples(), 0);

  // Setting another clip while playing stops it; nothing plays until Play.
  s.clip = first;
  w.Step();
  EXPECT_FALSE(s.isPlaying());
  // Discarded: the stopped sound may still be fading out in this buffer, and only the next one has
  // to be silent.
  Mix(512);
  EXPECT_EQ(Peak(Mix(512)), 0.0f);
}

TEST_F(AudioSourceTest, ALoopWrapsAroundOnBothSides) {
  auto ramp = Ramp(1000);
  AudioSource& s = Source(ramp);
  s.loop = true;
  w.Step();
  std::vector<float> out = Mix(3500);
  for (int i = 0; i < 3500; ++i) ASSERT_FLOAT_EQ(out[size_t(i)], ramp->samples()[size_t(i % 1000)]) << i;
  w.Step(9);  // 7350 samples: seven times round and 350 into the eighth
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.timeSamples(), 350, 1);

  // Turning the loop off lets the current round finish.
  s.loop = false;
  w.Step();
  EXPECT_FALSE(s.isPlaying());
  out = Mix(1000);
  // The output had pulled 3500 samples, which is 500 into its round. It plays the other 500,
  // ending on the ramp's top value at index 499, and then falls silent.
  EXPECT_FLOAT_EQ(out[499], 0.5f);
  EXPECT_EQ(out[500], 0.0f);
}

TEST_F(AudioSourceTest, MuteAndVolumeScaleTheMix) {
  struct Case {
    float volume;
    bool mute;
    float heard;
  };
  // Volume is clamped to 0 through 1: 3 is heard like 1, and -1 like 0.
  for (const Case& c : {Case{1, false, 0.5f}, Case{0.5f, false, 0.25f}, Case{0.0f, false, 0.0f},
                        Case{3.0f, false, 0.5f}, Case{-1.0f, false, 0.0f}, Case{1, true, 0.0f}}) {
    // A fresh world per case, so that sources from earlier cases do not add to the mix.
    w.Reset();
    AudioSource& s = Source(Level(1.0f, 0.5f), false);
    s.volume = c.volume;
    s.mute = c.mute;
    s.Play();
    w.Step(3);
    EXPECT_TRUE(s.isPlaying());  // a muted source runs on
    EXPECT_NEAR(s.timeSamples(), 3 * 735, 1);
    for (float x : Mix(256)) ASSERT_FLOAT_EQ(x, c.heard) << "volume " << c.volume << " mute " << c.mute;
  }
  // Sources add up; a change of volume glides over one buffer instead of clicking.
  w.Reset();
  AudioSource& a = Source(Level(1.0f, 0.5f));
  AudioSource& b = Source(Level(1.0f, 0.25f));
  b.volume = 0.5f;
  w.Step();
  // 0.5 from the first source plus 0.25 at half volume from the second makes 0.625.
  EXPECT_FLOAT_EQ(Mix(64).back(), 0.625f);
  a.mute = true;
  w.Step();
  std::vector<float> glide = Mix(100);
  EXPECT_GT(glide[10], glide[90]);
  // Muting takes away the first source's 0.5 by the end of this buffer, and the next buffer starts
  // already settled at 0.125.
  EXPECT_FLOAT_EQ(glide.back(), 0.125f);
  EXPECT_FLOAT_EQ(Mix(64).front(), 0.125f);
}

TEST_F(AudioSourceTest, ManyLoudSourcesAreLimitedNotWrapped) {
  // A full-scale square wave on 40 sources sums to ±40.
  std::vector<float> square(4410);
  // The sign flips every 50 samples: 0 to 49 are positive, 50 to 99 negative. The clip is longer
  // than the 4000 frames pulled next, so both share one index.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? -1.0f : 1.0f;
  auto loud = std::make_shared<AudioClip>("square", square);
  std::vector<AudioSource*> all;
  for (int i = 0; i < 40; ++i) all.push_back(&Source(loud));
  w.Step();
  std::vector<int16_t> out(4000);
  mixer().Mix(out.data(), 4000, 1);
  for (size_t i = 0; i < out.size(); ++i) {
    // Same sign as the sum and close to the ceiling, never wrapped round.
    const int expected = square[i] > 0 ? 1 : -1;
    ASSERT_EQ(out[i] > 0 ? 1 : -1, expected) << i;
    // The lower bound matters too: a limiter that pushed the sum far below the ceiling would pass
    // the sign check.
    ASSERT_GE(std::abs(int(out[i])), int(0.9f * Mixer::kCeiling * 32767)) << i;
  }
  std::vector<float> f = Mix(4000);
  EXPECT_LE(Peak(f), Mixer::kCeiling + 1e-6f);

  // Once the din stops, a quiet sound comes back at its own level.
  for (AudioSource* s : all) s->Stop();
  Source(Level(2.0f, 0.3f));
  w.Step();
  // Gives the limiter a full second to recover. The clip lasts two seconds, so it is still
  // sounding when the level is measured.
  Mix(kRate);
  for (float x : Mix(256)) ASSERT_NEAR(x, 0.3f, 0.003f);

  // Stereo output carries the same mix on both channels.
  std::vector<float> stereo(512);
  mixer().Mix(stereo.data(), 256, 2);
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(stereo[2 * i], stereo[2 * i + 1]);
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysAtCreationFromATemplate) {
  AudioFiles files(
      {{"audio/hum.json", R"({"length": 0.5, "loop": true, "layers": [{"wave": "sine", "frequency": 220}]})"},
       {"a/Hum.json", R"({"name": "Hum", "components": [{"type": "AudioSource", "clip": "hum", "loop": true,
                          "volume": 0.4}]})"},
       {"a/Quiet.json", R"({"name": "Quiet", "components": [{"type": "AudioSource", "clip": "hum",
                            "playOnAwake": false, "mute": true}]})"}});
  w->assets = files.library.get();
  auto hum = test::Must(files.library->LoadTemplate("a/Hum"));
  auto quiet = test::Must(files.library->LoadTemplate("a/Quiet"));
  ASSERT_TRUE(hum && quiet);
  SceneObject* h = test::Must(Instantiate(*w, *hum, nullptr));
  SceneObject* q = test::Must(Instantiate(*w, *quiet, nullptr));
  ASSERT_TRUE(h && q);
  AudioSource* hs = h->GetComponent<AudioSource>();
  AudioSource* qs = q->GetComponent<AudioSource>();
  // No Play was called: the template leaves playOnAwake out, so it is on by default and creating
  // the object started the sound.
  EXPECT_TRUE(hs->isPlaying());
  EXPECT_EQ(hs->playCount(), 1);
  EXPECT_TRUE(hs->loop);
  EXPECT_FLOAT_EQ(hs->volume, 0.4f);
  EXPECT_EQ(hs->clip->sampleCount(), kRate / 2);
  EXPECT_FALSE(qs->isPlaying());
  EXPECT_TRUE(qs->mute);
  // Both templates name the same sound and get the same clip object from the library.
  EXPECT_EQ(hs->clip, qs->clip);

  // Deactivating stops it; coming back plays it again from the start.
  w.Step(5);
  h->SetActive(false);
  EXPECT_FALSE(hs->isPlaying());
  h->SetActive(true);
  EXPECT_TRUE(hs->isPlaying());
  EXPECT_EQ(hs->playCount(), 2);
  EXPECT_EQ(hs->timeSamples(), 0);
  // A disabled source does not play.
  hs->SetEnabled(false);
  hs->Play();
  EXPECT_FALSE(hs->isPlaying());
}

TEST_F(AudioSourceTest, DestroyingASourceSilencesItAndTheMixerOutlivesTheWorld) {
  AudioSource& s = Source(Level(1.0f, 0.5f));
  s.loop = true;
  w.Step();
  std::shared_ptr<Mixer> shared = Mixer::SharedOf(*w);
  EXPECT_EQ(shared.get(), &mixer());
  EXPECT_FLOAT_EQ(Mix(256).back(), 0.5f);
  w->Destroy(s.gameObject());
  w.Step();
  // The destroyed source has left the mixer's list after one step. Its voice may still fade, so
  // the next pull is thrown away before silence is checked.
  EXPECT_EQ(mixer().sources().size(), 0u);
  Mix(256);
  EXPECT_EQ(Peak(Mix(256)), 0.0f);

  // A device may hold the mixer past its world: it goes quiet, and a new world gets its own.
  Source(Level(1.0f, 0.5f)).loop = true;
  w.Step();
  // Ends the world while the shared pointer keeps its mixer alive. The sound loops, so silence
  // afterwards cannot come from the clip running out.
  w.Reset();
  std::vector<float> out(256);
  shared->Mix(out.data(), 256, 1);
  // Overwrites the first buffer, which may hold the fade, so only the second pull is judged.
  shared->Mix(out.data(), 256, 1);
  EXPECT_EQ(Peak(out), 0.0f);
  // Comparing addresses is meaningful because the old mixer is still held, so its address cannot
  // be reused for the new one.
  EXPECT_NE(Mixer::SharedOf(*w).get(), shared.get());
}

TEST_F(AudioSourceTest, TheAudioThreadMixesWhileTheGamePlays) {
  // The device pulls on its own thread while the frame plays, cuts and destroys sounds.
  auto clip = Level(0.05f, 0.1f);
  // The device thread works only through this pointer and never touches the world, which the main
  // thread changes and resets meanwhile.
  std::shared_ptr<Mixer> m = Mixer::SharedOf(*w);
  std::atomic<bool> stop{false};
  std::atomic<float> loudest{0};
  std::thread device([&] {
    std::vector<int16_t> buf(2 * 256);
    while (!stop) {
      m->Mix(buf.data(), 256, 2);
      // Separate load and store are enough, since this thread is the only writer.
      for (int16_t x : buf) loudest = std::max(loudest.load(), std::fabs(float(x) / 32767));
    }
  });
  std::vector<AudioSource*> pool;
  for (int i = 0; i < 25; ++i) pool.push_back(&Source(clip, false));
  // Each frame waits for a pull, so frames and pulls interleave as they do in the game.
  auto waitForPull = [&m](int64_t after) {
    // The deadline keeps a stalled device thread from hanging the test; the loop then simply goes
    // on.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (m->framesMixed() <= after && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  for (int frame = 0; frame < 300; ++frame) {
    // The count is read at the call, so this waits for at least one buffer finished after this
    // moment.
    waitForPull(m->framesMixed());
    // Each of the 25 sources comes round every 25 frames, while the 2205-sample clip lasts only
    // three, so sounds start and end throughout the run.
    pool[size_t(frame % 25)]->Play();
    if (frame % 7 == 0) pool[size_t((frame * 3) % 25)]->Stop();
    if (frame % 50 == 49) {
      w->Destroy(pool[0]->gameObject());
      // The pool holds plain pointers, so the slot of the destroyed source must be refilled before
      // it is used again.
      pool[0] = &Source(clip, false);
    }
    w.Step();
  }
  // Reset while the device is still pulling, so tearing down the world is part of what the threads
  // are tested on. Only then is the thread told to stop and joined.
  w.Reset();
  stop = true;
  device.join();
  EXPECT_GT(m->framesMixed(), 0);
  // One source alone reaches 0.1, so this proves that sound was heard during the run without
  // fixing how many overlapped.
  EXPECT_GT(loudest.load(), 0.05f);
  EXPECT_LE(loudest.load(), Mixer::kCeiling + 1e-3f);
}

}  // namespace
}  // namespace hue
