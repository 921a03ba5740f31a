#include "frontend/sdl/Screenshot.h"

#include <cerrno>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/services/OutputFile.h"

namespace hue {

Screenshot Screenshot::Capture(const GlApi& gl, int width, int height) {
  Screenshot s;
  s.width = width;
  s.height = height;
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  s.rgba.resize(bottomUp.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(s.rgba.data() + static_cast<size_t>(y) * row,
                bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row);
  // The screen shows no transparency, whatever blending left in the alpha channel.
  for (size_t i = 3; i < s.rgba.size(); i += 4) s.rgba[i] = 255;
  return s;
}

Color Screenshot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  const uint8_t* p = rgba.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Status Screenshot::WritePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return Error{"empty screenshot"};
  // Encoded in memory, then written as the record is: a full disk is an error, never a cut PNG.
  std::string png;
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4))
    return Error{"cannot encode " + path};
  return WriteFileAtomically(path, png);
}

}  // namespace hue
