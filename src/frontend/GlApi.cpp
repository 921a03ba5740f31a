/*
 * Looks up GL functions through getProc, gathering the missing names into one error rather than
 * stopping at the first; glBlitFramebuffer alone may stay null without failing the load.
 */
#include "frontend/GlApi.h"

namespace hue {

bool GlApi::Load(void* (*getProc)(const char*), std::string& error) {
  error.clear();
#define HUE_GL_LOAD(type, member, symbol)            \
  member = reinterpret_cast<type>(getProc(#symbol)); \
  if (!member) error += (error.empty() ? "" : ", ") + std::string(#symbol);
  HUE_GL_FUNCTIONS(HUE_GL_LOAD)
#undef HUE_GL_LOAD
  BlitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(getProc("glBlitFramebuffer"));
  if (!error.empty()) error = "OpenGL functions missing: " + error;
  return error.empty();
}

}  // namespace hue
