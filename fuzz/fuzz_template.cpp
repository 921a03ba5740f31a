// The template parser with the game's own types: any text parses or is refused with an
// error, never a crash. Templates it names come from the game's real content.
#include <cstdint>
#include <string>

#include "game/Boot.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game's content as it boots, held to the end (the fuzzer never tears it down).
  static hue::GameBoot* boot = new hue::GameBoot;
  static hue::AssetLibrary* library = &boot->Content();
  hue::Template t("fuzz/Input");
  (void)t.Parse(std::string(reinterpret_cast<const char*>(data), size), *library);
  return 0;
}
