// The saved record's reader: any text either loads or is refused, and a loaded record
// saved and loaded again is the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "state/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hue::Result<hue::GameData> first = hue::GameData::Parse(text);
  if (!first) return 0;
  const std::string saved = first->ToJson();
  hue::Result<hue::GameData> second = hue::GameData::Parse(saved);
  if (!second || !(*second == *first) || second->ToJson() != saved) std::abort();
  return 0;
}
