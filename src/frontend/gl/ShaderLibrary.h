#pragma once
// GLSL programs by material shader name, built on first use from "shaders/<name>.glsl"
// in the asset source. A name with no program draws in the magenta fallback, and the
// log says so once per name. A line `#include "<name>.glslh"` takes in a piece shared by
// several shaders (the world's light), from "shaders/"; pieces include nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/gl/GpuProgram.h"
#include "platform/base/Result.h"

namespace hue {

class AssetSource;
class Log;

class ShaderLibrary {
 public:
  static constexpr Color kFallbackColor{1, 0, 1, 1};

  // `source` may be null (then every name falls back); both must outlive the library.
  ShaderLibrary(const GlApi& gl, const AssetSource* source, Log& log);

  const GpuProgram& Get(const std::string& shaderName);
  // A shader file's text with its pieces taken in; an error names the file and the piece.
  static Result<std::string> ReadSource(const AssetSource& source, const std::string& path);
  const GpuProgram& fallback() const { return *fallback_; }
  bool IsFallback(const GpuProgram& p) const { return &p == fallback_.get(); }

 private:
  const GlApi& gl_;
  const AssetSource* source_;
  Log& log_;
  std::unique_ptr<GpuProgram> fallback_;
  std::vector<std::unique_ptr<GpuProgram>> programs_;
  std::map<std::string, const GpuProgram*, std::less<>> byName_;
};

}  // namespace hue
