#pragma once

namespace hue {

// The drawable size in pixels (from the window, or a setting when headless) and the
// insets a notch or rounded corners take from each edge.
struct Screen {
  int width = 540;
  int height = 960;
  float safeLeft = 0, safeRight = 0, safeTop = 0, safeBottom = 0;
};

}  // namespace hue
