#pragma once

namespace hue {

// The game's ease-in-out: 0 at 0, 0.5 at 0.5, 1 at 1, slow at both ends. The camera's
// view switches and the coins' flight share it.
inline float ParametricBlend(float t) { return t * t / (2 * (t * t - t) + 1); }

}  // namespace hue
