/*
 * Opens an SDL output whose callback pulls frames from the mixer on SDL's audio thread. Open goes
 * through TryOpen for the default driver and then for the dummy one, and Close undoes whatever was
 * reached. The callback reads mixer_, so it is set before a device opens and released only when
 * none is open.
 */
#include "frontend/sdl/AudioDevice.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/services/Log.h"

namespace hue {

AudioDevice::~AudioDevice() { Close(); }

Status AudioDevice::Open(std::shared_ptr<Mixer> mixer, Log& log) {
  Close();
  mixer_ = std::move(mixer);
  Status first = TryOpen(nullptr);
  if (first) {
    log.Info("audio: " + driver_ + ", " + std::to_string(Mixer::kSampleRate) + " Hz");
    return first;
  }
  Status second = TryOpen("dummy");
  if (second) {
    log.Warning("audio: no output device (" + first.error().message + "); playing silently on the dummy driver");
    return second;
  }
  mixer_.reset();
  return Error{first.error().message + "; dummy driver: " + second.error().message};
}

Status AudioDevice::TryOpen(const char* driver) {
  if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioUp_ = false;
  // SDL chooses its driver while the audio subsystem starts, so the hint has to be in place before
  // the init below.
  if (driver)
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);  // over SDL_AUDIODRIVER too
  else
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Error{std::string("cannot start SDL audio: ") + SDL_GetError()};
  audioUp_ = true;
  const char* current = SDL_GetCurrentAudioDriver();
  driver_ = current ? current : "";

  SDL_AudioSpec want, have;
  SDL_zero(want);
  SDL_zero(have);
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to what the hardware takes, so the mix keeps its rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // Built before the clean-up, while SDL's error text and driver_ still describe the failure.
    Error failed{"cannot open an audio device (" + driver_ + "): " + SDL_GetError()};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioUp_ = false;
    driver_.clear();
    return failed;
  }
  paused_ = false;
  // SDL opens a device paused; the callbacks start here.
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

void AudioDevice::Prepare(std::vector<std::shared_ptr<const AudioClip>> clips) {
  // Assigning over a joinable std::thread terminates the program, so a second Prepare blocks until
  // the first is done.
  if (preparing_.joinable()) preparing_.join();
  // The thread owns its copy of the list, which keeps the clips alive until it ends.
  preparing_ = std::thread([clips = std::move(clips)] {
    for (const auto& c : clips) c->samples();
  });
}

void AudioDevice::Close() {
  if (preparing_.joinable()) preparing_.join();
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioUp_ = false;
  mixer_.reset();
  driver_.clear();
  paused_ = false;
}

void AudioDevice::SetPaused(bool paused) {
  // Remembered even with no device open, though a successful TryOpen sets it back to false.
  paused_ = paused;
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
  auto* d = static_cast<AudioDevice*>(self);
  // A frame is two 16-bit samples, 4 bytes, so 4096 bytes make 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(int16_t) * kChannels);
  if (!d->mixer_ || frames <= 0) {
    // SDL expects the buffer to be filled on every call; zeros are silence in signed 16-bit.
    std::memset(stream, 0, static_cast<size_t>(bytes));
    return;
  }
  d->mixer_->Mix(reinterpret_cast<int16_t*>(stream), frames, kChannels);
}

}  // namespace hue
