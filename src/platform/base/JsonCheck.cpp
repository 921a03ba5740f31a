/*
 * Scans a JSON text once, without recursion or building a tree, to refuse one that is too large or
 * too deeply nested.
 */
#include "platform/base/JsonCheck.h"

#include <string>

namespace hue {

namespace {
// Rounds up, so 65537 bytes read as 65 KiB and not as the 64 KiB limit.
std::string KiB(size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; }
}  // namespace

Status CheckJsonText(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes)
    return Error{"too large (" + KiB(text.size()) + ", at most " + KiB(limits.maxBytes) + ")"};
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits.maxDepth)
        return Error{"nested too deeply (more than " + std::to_string(limits.maxDepth) + " levels, at byte " +
                     std::to_string(i) + ")"};
    } else if (c == ']' || c == '}') {
      // A stray closer cannot push depth below 0 and hide later nesting.
      if (depth > 0) --depth;
    }
  }
  return {};
}

}  // namespace hue
