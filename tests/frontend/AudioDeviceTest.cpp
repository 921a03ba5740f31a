#include "frontend/sdl/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

// True once the mixer has been pulled past `frames` within two seconds.
bool PulledPast(const Mixer& m, int64_t frames) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    if (m.framesMixed() > frames) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int Mentions(const Log& log, const char* word) {
  int n = 0;
  for (const auto& l : log.lines) n += l.text.find(word) != std::string::npos;
  return n;
}

TEST(AudioDeviceTest, FallsBackToTheDummyDriverAndKeepsPullingTheMix) {
  // A driver that cannot start stands for a machine with no sound card.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TestWorld w;
  SceneObject& o = w->CreateObject("Hum");
  auto* s = o.AddComponent<AudioSource>();
  s->clip = std::make_shared<AudioClip>("hum", std::vector<float>(AudioClip::kSampleRate, 0.25f));
  s->loop = true;
  s->Play();
  w.Step();

  AudioDevice device;
  ASSERT_TRUE(test::Ok(device.Open(Mixer::SharedOf(*w), w->log)));
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_TRUE(device.isOpen());
  EXPECT_TRUE(device.usingDummy()) << device.driver();
  EXPECT_EQ(Mentions(w->log, "dummy"), 1);
  const Mixer& mixer = Mixer::Of(*w);
  EXPECT_TRUE(PulledPast(mixer, 0));
  EXPECT_EQ(mixer.outputVoices(), 1);

  // Paused (the app went to the background), the device stops pulling; resumed, it goes on.
  device.SetPaused(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a pull in progress ends
  const int64_t atPause = mixer.framesMixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(mixer.framesMixed(), atPause);
  device.SetPaused(false);
  EXPECT_TRUE(PulledPast(mixer, atPause));

  // The world may go first: the device keeps its mixer and plays silence.
  w.world.reset();
  const int64_t afterWorld = mixer.framesMixed();
  EXPECT_TRUE(PulledPast(mixer, afterWorld));
  EXPECT_EQ(mixer.outputVoices(), 0);
  device.Close();
  EXPECT_FALSE(device.isOpen());
}

TEST(AudioDeviceTest, OpensTheDefaultOutputOrSaysWhyNot) {
  TestWorld w;
  AudioDevice device;
  ASSERT_TRUE(test::Ok(device.Open(Mixer::SharedOf(*w), w->log)));
  EXPECT_FALSE(device.driver().empty());
  // Either a real device is named in the log, or the fallback is explained once.
  EXPECT_EQ(Mentions(w->log, "audio:"), 1);
  EXPECT_EQ(Mentions(w->log, "dummy") == 1, device.usingDummy());
  EXPECT_TRUE(PulledPast(Mixer::Of(*w), 0));
}

// A synthesized clip's samples are made on the device's side, never by the caller.
TEST(AudioDeviceTest, PreparesClipsOnItsOwnThread) {
  TestWorld w;
  AudioDevice device;
  ASSERT_TRUE(test::Ok(device.Open(Mixer::SharedOf(*w), w->log)));
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> madeOn;
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (int i = 0; i < 3; ++i)
    clips.push_back(std::make_shared<AudioClip>("tone", 100, [&madeOn] {
      madeOn.push_back(std::this_thread::get_id());
      return std::vector<float>(100, 0.5f);
    }));
  for (const auto& c : clips) EXPECT_FALSE(c->made());
  device.Prepare(clips);
  device.Close();  // waits for the preparing thread
  ASSERT_EQ(madeOn.size(), 3u);
  for (const auto& id : madeOn) EXPECT_NE(id, caller);
  for (const auto& c : clips) {
    EXPECT_TRUE(c->made());
    EXPECT_EQ(c->samples()[99], 0.5f);
  }
  EXPECT_EQ(madeOn.size(), 3u) << "made once";
}

}  // namespace
}  // namespace hue::test
