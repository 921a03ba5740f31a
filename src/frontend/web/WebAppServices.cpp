#include "frontend/web/WebAppServices.h"

#include <emscripten/emscripten.h>

namespace {

// clang-format off
EM_JS(int, hue_open_url, (const char* url), {
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});
// clang-format on

}  // namespace

namespace hue {

bool WebAppServices::OpenURL(const std::string& url) {
  if (!IsOpenableURL(url)) return false;  // http and https only, as on the desktop
  if (!opened_.empty() && opened_ == url) {
    opened_.clear();  // the tap's handler opened it
    return true;
  }
  return hue_open_url(url.c_str()) != 0;
}

bool WebAppServices::OpenNow(const std::string& url) {
  if (!IsOpenableURL(url)) return false;
  opened_ = url;
  return hue_open_url(url.c_str()) != 0;
}

}  // namespace hue
