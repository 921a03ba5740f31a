// The template parser with the game's own types: any text parses or is refused with an
// error, never a crash. Templates it names come from the game's real content.
#include <cstdint>
#include <string>

#include "game/Boot.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game's content as it boots (kept to the end: the fuzzer never tears it down).
  static hue::AssetLibrary* library = &(new hue::GameBoot)->Content();
  hue::Template t("fuzz/Input");
  (void)t.Parse(std::string(reinterpret_cast<const char*>(data), size), *library);
  return 0;
}
