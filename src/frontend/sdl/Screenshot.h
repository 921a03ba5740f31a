#pragma once
// A frame read back from GL, kept top row first as image files expect.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/gl/GlApi.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

class Screenshot {
 public:
  // Reads the bound framebuffer's pixels (GL keeps the bottom row first: flipped here).
  static Screenshot Capture(const GlApi& gl, int width, int height);

  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first

  // Pixel (x, y) with y counted from the bottom, like screen points.
  Color At(int x, int y) const;
  // Writes a PNG; the error says why not.
  Status WritePng(const std::string& path) const;
};

}  // namespace hue
