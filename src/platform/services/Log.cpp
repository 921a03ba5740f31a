/*
 * Echoes a line to stderr if asked, then appends it to a bounded list in memory.
 */
#include "platform/services/Log.h"

#include <cstdio>

namespace hue {

void Log::Write(LogLevel level, const std::string& text) {
  if (echo) {
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    std::fprintf(stderr, "[%s] %s\n", tag, text.c_str());
  }
  // At 1000 lines the oldest 500 go together, so trimming is rare.
  if (lines.size() >= kKeep) lines.erase(lines.begin(), lines.begin() + static_cast<long>(kKeep / 2));
  lines.push_back({level, text});
}

}  // namespace hue
