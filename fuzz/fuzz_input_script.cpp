// The input script file reader: any text is a script or an error, and a script plays.
#include <cstdint>
#include <string>

#include "platform/content/InputScriptFile.h"
#include "platform/services/Input.h"
#include "platform/services/Screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hue::Result<hue::InputScript> script =
      hue::ReadInputScript("fuzz.json", std::string(reinterpret_cast<const char*>(data), size));
  if (!script) return 0;
  hue::Input input;
  input.SetScript(std::move(*script));
  hue::Screen screen;
  for (int64_t frame = 0; frame < 8; ++frame) {
    input.script().ApplyScreen(frame, screen);
    (void)input.script().FrameTime(frame, 1.0f / 60.0f);
    input.BeginFrame(frame);
  }
  return 0;
}
