/*
 * Plays a mixer's sound in the browser: C++ makes the samples, and page script decides when they
 * are needed. Open gives the script a pointer to the WebAudio object; after the first gesture the
 * script calls back through hue_audio_fill into Fill, which mixes into block_, and copies the
 * result out. A pause both silences Fill and suspends the audio context. The script keeps the raw
 * pointer, so the object must stay at its address while open.
 */
#include "frontend/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"

namespace {

// clang-format off
// The page's audio starts at the player's first touch, click or key (a browser starts
// sound only then). Where the browser has AudioWorklet, the mixer's blocks go to a small
// processor on the audio thread, a few blocks ahead, each one asked for as one is played;
// elsewhere a script processor pulls them on the page's thread.
EM_JS(int, hue_audio_open, (void* self, int rate, int block, int ahead), {
  var Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  var a = {ctx: null, kind: null};
  var pull = function(frames) {
    // The address counts bytes and HEAPF32 counts floats, hence the shift: byte 4096 is index
    // 1024. The slice is a copy, so the next Fill can reuse the C++ block and the worklet path can
    // give this buffer away.
    var ptr = Module._hue_audio_fill(self, frames) >> 2;
    return HEAPF32.slice(ptr, ptr + 2 * frames);
  };
  var worklet = [
    "registerProcessor('hue-out', class extends AudioWorkletProcessor {",
    "  constructor() { super(); this.q = []; this.at = 0; this.port.onmessage = (e) => this.q.push(e.data); }",
    "  process(inputs, outputs) {",
    "    const l = outputs[0][0], r = outputs[0][1] || l;",
    "    for (let i = 0; i < l.length && this.q.length;) {",
    "      const b = this.q[0], n = Math.min(l.length - i, b.length / 2 - this.at);",
    "      for (let k = 0; k < n; ++k) { l[i + k] = b[2 * (this.at + k)]; r[i + k] = b[2 * (this.at + k) + 1]; }",
    "      i += n; this.at += n;",
    "      if (2 * this.at >= b.length) { this.q.shift(); this.at = 0; this.port.postMessage(0); }",
    "    }",
    "    return true;",
    "  }",
    "});"].join('\n');
  var start = function() {
    var ctx;
    try { ctx = new Ctx({sampleRate: rate}); } catch (e) { ctx = new Ctx(); }
    a.ctx = ctx;
    if (ctx.audioWorklet && window.AudioWorkletNode) {
      a.kind = 'worklet';
      var url = URL.createObjectURL(new Blob([worklet], {type: 'text/javascript'}));
      ctx.audioWorklet.addModule(url).then(function() {
        // The module loads asynchronously, so Close may have run by now; going on would pull from
        // a WebAudio that may be gone.
        if (a.closed) return;
        var node = new AudioWorkletNode(ctx, 'hue-out', {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
        var send = function() {
          var b = pull(block);
          node.port.postMessage(b, [b.buffer]);
        };
        // The processor posts one message per finished block and each brings one new block, so the
        // queue filled below keeps its length: 3 blocks of 1024 frames, 3072 in all.
        node.port.onmessage = send;
        for (var i = 0; i < ahead; ++i) send();
        node.connect(ctx.destination);
        a.node = node;
      }).catch(function(e) { console.log('sound is off: ' + e); });
    } else {
      a.kind = 'script';
      var node = ctx.createScriptProcessor(2 * block, 0, 2);
      node.onaudioprocess = function(ev) {
        var out = ev.outputBuffer, frames = out.length, b = pull(frames);
        var l = out.getChannelData(0), r = out.getChannelData(1);
        for (var i = 0; i < frames; ++i) { l[i] = b[2 * i]; r[i] = b[2 * i + 1]; }
      };
      node.connect(ctx.destination);
      a.node = node;
    }
    // A pause asked for before the first gesture found no context to suspend; it was only noted,
    // and takes effect here.
    if (a.paused) ctx.suspend();
  };
  a.wake = function() {
    if (!a.ctx) start();
    else if (!a.paused && a.ctx.state === 'suspended') a.ctx.resume();
  };
  ['touchend', 'mousedown', 'keydown'].forEach(function(t) { document.addEventListener(t, a.wake, true); });
  Module.hueAudio = a;
  return 1;
});

EM_JS(void, hue_audio_pause, (int paused), {
  var a = Module.hueAudio;
  if (!a) return;
  a.paused = !!paused;
  if (!a.ctx) return;
  if (paused) a.ctx.suspend(); else a.ctx.resume();
});

// The listeners come off with the same function and capture flag they were added with, or the
// browser would keep them. The closed mark stops a worklet module that is still loading.
EM_JS(void, hue_audio_close, (), {
  var a = Module.hueAudio;
  if (!a) return;
  ['touchend', 'mousedown', 'keydown'].forEach(function(t) { document.removeEventListener(t, a.wake, true); });
  a.closed = true;
  if (a.node) a.node.disconnect();
  if (a.ctx) a.ctx.close();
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
  if (!hue_audio_open(this, AudioClip::kSampleRate, kBlockFrames, kBlocksAhead)) {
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
  // Sized and zeroed on each call: 1024 frames give 2048 floats, a negative count gives none. When
  // the mixer is skipped, the zeros are the silence. The address holds only until the next call.
  block_.assign(static_cast<size_t>(std::max(frames, 0)) * kChannels, 0.0f);
  if (mixer_ && !paused_ && frames > 0) mixer_->Mix(block_.data(), frames, kChannels);
  return block_.data();
}

}  // namespace hue
