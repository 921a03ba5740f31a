#include "frontend/web/WebAppServices.h"

#include <emscripten/emscripten.h>

namespace {

// clang-format off
EM_JS(int, hue_open_url, (const char* url), {
  var w = window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});
// clang-format on

}  // namespace

namespace hue {

bool WebAppServices::OpenURL(const std::string& url) {
  if (!IsOpenableURL(url)) return false;  // http and https only, as on the desktop
  return hue_open_url(url.c_str()) != 0;
}

}  // namespace hue
