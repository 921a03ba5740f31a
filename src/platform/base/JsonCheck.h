#pragma once
// A look at a JSON text before it is parsed: the parser and the tree it builds both
// recurse once per nesting level, so a text nested deeper than any real file could
// exhaust the stack. Every text the game reads from outside passes here first.
#include <cstddef>
#include <string_view>

#include "platform/base/Result.h"

namespace hue {

struct JsonLimits {
  size_t maxBytes = 0;
  int maxDepth = 128;

  static constexpr size_t kRecordBytes = 64 * 1024;             // the saved record
  static constexpr size_t kInputScriptBytes = 8 * 1024 * 1024;  // a scripted input file
  static constexpr size_t kContentBytes = 4 * 1024 * 1024;      // one content file
  static JsonLimits Record() { return {kRecordBytes, 128}; }
  static JsonLimits InputScript() { return {kInputScriptBytes, 128}; }
  static JsonLimits Content() { return {kContentBytes, 128}; }
};

// Fails, saying which limit the text breaks, when it is larger than `maxBytes` or
// nests arrays and objects deeper than `maxDepth`. Says nothing about whether the
// text is otherwise valid JSON; the parser judges that.
Status CheckJsonText(std::string_view text, const JsonLimits& limits);

}  // namespace hue
