#pragma once
// An input script file as a whole: the events (InputScript::Parse) and what a recorded
// session adds so its replay cannot drift, each frame's dt and the screen's size:
//   "dt": 0.0166667                      one frame time for every frame, or
//   "dt": [0.0166667, 0.0171, ...]       frame i played for dt[i] seconds
//   "screen": {"width": 540, "height": 960}
//   "resizes": [{"frame": 300, "width": 600, "height": 900}]
// Errors name the file and read as every content error does (ContentReader.h).
#include <string>

#include "platform/base/Result.h"
#include "platform/services/Input.h"

namespace hue {

Result<InputScript> ReadInputScript(const std::string& file, const std::string& text);

}  // namespace hue
