/*
 * Fills the GlApi table by expanding the function list once more, each row as a look-up, and
 * gathers the failures into one error.
 */
#include "frontend/gl/GlApi.h"

namespace hue {

Status GlApi::Load(void* (*getProc)(const char*)) {
  std::string missing;
#define HUE_GL_LOAD(type, member, symbol)            \
  member = reinterpret_cast<type>(getProc(#symbol)); \
  if (!member) missing += (missing.empty() ? "" : ", ") + std::string(#symbol);
  HUE_GL_FUNCTIONS(HUE_GL_LOAD)
#undef HUE_GL_LOAD
  if (!missing.empty()) return Error{"OpenGL functions missing: " + missing};
  return {};
}

}  // namespace hue
