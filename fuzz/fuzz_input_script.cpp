// The scripted input reader: any text is a script or an error, and a script plays.
#include <cstdint>
#include <string>

#include "platform/services/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hue::InputScript script;
  if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  hue::Input input;
  input.SetScript(std::move(script));
  for (int64_t frame = 0; frame < 8; ++frame) input.BeginFrame(frame);
  return 0;
}
