#include "frontend/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"

namespace {

// clang-format off
EM_JS(int, hue_audio_open, (void* self, int rate, int block), {
  var Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  var ctx;
  try { ctx = new Ctx({sampleRate: rate}); } catch (e) { ctx = new Ctx(); }
  var node = ctx.createScriptProcessor(block, 0, 2);
  node.onaudioprocess = function(ev) {
    var out = ev.outputBuffer;
    var frames = out.length;
    var ptr = Module._hue_audio_fill(self, frames) >> 2;
    var l = out.getChannelData(0), r = out.getChannelData(1);
    for (var i = 0; i < frames; ++i) { l[i] = HEAPF32[ptr + 2 * i]; r[i] = HEAPF32[ptr + 2 * i + 1]; }
  };
  node.connect(ctx.destination);
  var wake = function() { if (!Module.hueAudioPaused && ctx.state === 'suspended') ctx.resume(); };
  ['touchend', 'mousedown', 'keydown'].forEach(function(t) { document.addEventListener(t, wake, true); });
  Module.hueAudio = {ctx: ctx, node: node, wake: wake};
  return 1;
});

EM_JS(void, hue_audio_pause, (int paused), {
  var a = Module.hueAudio;
  Module.hueAudioPaused = !!paused;
  if (!a) return;
  if (paused) a.ctx.suspend(); else a.ctx.resume();
});

EM_JS(void, hue_audio_close, (), {
  var a = Module.hueAudio;
  if (!a) return;
  ['touchend', 'mousedown', 'keydown'].forEach(function(t) { document.removeEventListener(t, a.wake, true); });
  a.node.disconnect();
  a.ctx.close();
  Module.hueAudio = null;
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE float* hue_audio_fill(void* self, int frames) {
  return static_cast<hue::WebAudio*>(self)->Fill(frames);
}

namespace hue {

WebAudio::~WebAudio() { Close(); }

Status WebAudio::Open(std::shared_ptr<Mixer> mixer) {
  Close();
  mixer_ = std::move(mixer);
  if (!hue_audio_open(this, AudioClip::kSampleRate, kBlockFrames)) {
    mixer_.reset();
    return Error{"this browser has no Web Audio"};
  }
  open_ = true;
  paused_ = false;
  return {};
}

void WebAudio::Close() {
  if (open_) hue_audio_close();
  open_ = false;
  mixer_.reset();
}

void WebAudio::SetPaused(bool paused) {
  paused_ = paused;
  if (open_) hue_audio_pause(paused ? 1 : 0);
}

float* WebAudio::Fill(int frames) {
  block_.assign(static_cast<size_t>(std::max(frames, 0)) * kChannels, 0.0f);
  if (mixer_ && !paused_ && frames > 0) mixer_->Mix(block_.data(), frames, kChannels);
  return block_.data();
}

}  // namespace hue
