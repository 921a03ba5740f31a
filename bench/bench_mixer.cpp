// The mixer's cost against the time it fills: 25 sources (the sound player's whole
// pool) playing the game's own clips at once, mixed to 16-bit stereo in the device's
// buffer size, for one second of sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundSynth.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/core/World.h"

namespace {

using namespace hue;

constexpr int kSources = 25;
constexpr int kBuffer = 1024;  // frames per device pull
constexpr int kChannels = 2;

struct Scene {
  World world;
  Scene() {
    const char* names[] = {"spray", "win", "lose", "drown", "obstacle_complete", "rainbow_join", "coin", "join1"};
    std::vector<std::shared_ptr<AudioClip>> clips;
    AssetSource source = AssetSource::Embedded(EmbeddedFiles());
    for (const char* n : names) {
      Result<std::shared_ptr<AudioClip>> c = SoundSynth::Load(source, n);
      if (!c) std::fprintf(stderr, "%s\n", c.error().message.c_str());
      clips.push_back(c.value_or(nullptr));
    }
    for (int i = 0; i < kSources; ++i) {
      auto* s = world.CreateObject("Sound" + std::to_string(i + 1)).AddComponent<AudioSource>();
      s->clip = clips[static_cast<size_t>(i) % clips.size()];
      s->loop = true;  // every source plays through the whole second
      s->volume = 0.5f + 0.02f * static_cast<float>(i);
      s->Play();
    }
    world.Step(1.0f / 60.0f);
  }
};

double g_ratio = 0;

void BM_MixOneSecond(benchmark::State& state) {
  static Scene scene;
  Mixer& mixer = Mixer::Of(scene.world);
  std::vector<int16_t> out(static_cast<size_t>(kBuffer * kChannels));
  double total = 0;
  int64_t seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int done = 0; done < Mixer::kSampleRate; done += kBuffer) {
      // A frame's hand-over now and then, as the game makes one every 1/60 s.
      if ((done / kBuffer) % 2 == 0) scene.world.Step(1.0f / 60.0f);
      mixer.Mix(out.data(), kBuffer, kChannels);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += s;
    ++seconds;
    state.SetIterationTime(s);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixer.outputVoices();
  // Whole buffers cover a little more than the second; count what was mixed.
  const double audio = static_cast<double>(((Mixer::kSampleRate + kBuffer - 1) / kBuffer) * kBuffer) /
                       Mixer::kSampleRate * static_cast<double>(seconds);
  g_ratio = mixer.outputVoices() == kSources ? total / audio : 1.0;
}
BENCHMARK(BM_MixOneSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("RATIO bench_mixer %.4f goal <= 0.02\n", g_ratio);
  return 0;
}
