/*
 * Creates the WebGL2 context and fills the renderer's function table by matching names against the
 * linked GL functions. Open must succeed before the table is used; when a lost context returns,
 * Restored must run before anything is made on it.
 */
#include "frontend/web/WebGl.h"

#include <emscripten/html5.h>

#include <emscripten/emscripten.h>

#include <cstring>

namespace hue {

namespace {

// The functions are linked in, not looked up: name to address.
void* Proc(const char* name) {
#define HUE_GL_ADDRESS(type, member, symbol) \
  if (std::strcmp(name, #symbol) == 0) return reinterpret_cast<void*>(&::symbol);
  HUE_GL_FUNCTIONS(HUE_GL_ADDRESS)
#undef HUE_GL_ADDRESS
  return nullptr;
}

// clang-format off
EM_JS(void, hue_gl_enable_extensions, (), {
  var c = GL.currentContext;
  if (!c) return;
  c.initExtensionsDone = false;
  GL.initExtensions(c);
});
// clang-format on

}  // namespace

void WebGl::Restored() {
  if (!context_) return;
  emscripten_webgl_make_context_current(context_);
  // Emscripten skips the extensions once its record of the context says they are done, so that
  // mark is cleared first; the returned context starts with none enabled.
  hue_gl_enable_extensions();
}

Status WebGl::Open(const char* canvas) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = false;
  attrs.depth = true;
  attrs.stencil = false;
  attrs.antialias = false;  // a phone's fill rate goes to the scene
  attrs.premultipliedAlpha = false;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(canvas, &attrs);
  if (ctx <= 0) return Error{"this browser gives no WebGL2 context (error " + std::to_string(ctx) + ")"};
  if (emscripten_webgl_make_context_current(ctx) != EMSCRIPTEN_RESULT_SUCCESS)
    return Error{"the WebGL2 context cannot be made current"};
  // Kept only once the context is current, so isOpen stays false after either failure above.
  context_ = static_cast<int>(ctx);
  return gl_.Load(Proc);
}

}  // namespace hue
