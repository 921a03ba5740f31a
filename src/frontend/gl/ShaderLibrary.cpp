/*
 * Builds shader programs by name and remembers the outcome. Get looks in the name map first, then
 * checks the path, reads the text through ReadSource, compiles it and stores either the new
 * program or the fallback. Programs are owned by programs_ and fallback_, while the map holds
 * plain pointers to them.
 */
#include "frontend/gl/ShaderLibrary.h"

#include <cassert>

#include "platform/content/AssetSource.h"
#include "platform/services/Log.h"

namespace hue {

namespace {
// Drawn for any shader the front end does not have: loud on purpose.
constexpr const char* kFallbackSource = R"(
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0)); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";
}  // namespace

ShaderLibrary::ShaderLibrary(const GlApi& gl, const AssetSource* source, Log& log)
    : gl_(gl), source_(source), log_(log) {
  // Built from text held in the code, so it is there even when the asset source is null.
  Result<std::unique_ptr<GpuProgram>> fallback = GpuProgram::Build(gl_, "fallback", kFallbackSource);
  assert(fallback && "the fallback shader must always build");
  if (fallback) fallback_ = std::move(*fallback);
}

Result<std::string> ShaderLibrary::ReadSource(const AssetSource& source, const std::string& path) {
  Result<std::string> text = source.Read(path);
  if (!text) return text;
  static constexpr std::string_view kInclude = "#include \"";
  std::string out;
  size_t at = 0;
  while (at < text->size()) {
    size_t end = text->find('\n', at);
    // A last line without a newline ends at the text's size; at then becomes size + 1 and the loop
    // stops.
    if (end == std::string::npos) end = text->size();
    const std::string_view line(text->data() + at, end - at);
    // The directive counts only at the very start of a line; an indented one is copied through as
    // ordinary text.
    if (line.substr(0, kInclude.size()) != kInclude) {
      out.append(line).push_back('\n');
    } else {
      const size_t close = line.find('"', kInclude.size());
      const std::string name(
          line.substr(kInclude.size(), close == std::string_view::npos ? 0 : close - kInclude.size()));
      // Without a closing quote the name is empty and fails here. "light.glslh" passes, while
      // "sub/light.glslh" is refused for its slash.
      if (close == std::string_view::npos || name.size() < 6 || name.compare(name.size() - 6, 6, ".glslh") != 0 ||
          name.find('/') != std::string::npos)
        return Error{path + ": bad include " + std::string(line) + ": must name a piece \"<name>.glslh\""};
      Result<std::string> piece = source.Read("shaders/" + name);
      if (!piece) return Error{path + ": include \"" + name + "\": " + piece.error().message};
      // Pieces are pasted in without being scanned line by line, so the marker is refused anywhere
      // in one, even inside a comment.
      if (piece->find(kInclude) != std::string::npos)
        return Error{path + ": include \"" + name + "\": a piece includes nothing"};
      out += *piece;
      if (!out.empty() && out.back() != '\n') out.push_back('\n');
    }
    at = end + 1;
  }
  return out;
}

const GpuProgram& ShaderLibrary::Get(const std::string& shaderName) {
  auto it = byName_.find(shaderName);
  if (it != byName_.end()) return *it->second;

  // Starts as the fallback and is replaced only after a successful build, so every failure branch
  // needs to set just the error.
  const GpuProgram* program = fallback_.get();
  std::string path = "shaders/" + shaderName + ".glsl";
  std::string text, error;
  if (shaderName.empty()) {
    error = "no shader name";
  } else if (!source_) {
    error = "no asset source";
  } else if (Status ok = AssetSource::CheckPath(path); !ok) {
    error = ok.error().message;
  } else if (!source_->Exists(path)) {
    error = "no " + path;
  } else if (Result<std::string> read = ReadSource(*source_, path); !read) {
    error = read.error().message;
  } else {
    text = std::move(*read);
    if (Result<std::unique_ptr<GpuProgram>> built = GpuProgram::Build(gl_, shaderName, text)) {
      program = built->get();
      // Growing this vector moves the owning pointers but not the programs, so references handed
      // out earlier stay valid.
      programs_.push_back(std::move(*built));
      error.clear();
    } else {
      error = path + ": " + built.error().message;
    }
  }
  if (program == fallback_.get()) log_.Warning("shader \"" + shaderName + "\" drawn in magenta: " + error);
  // Failures are stored too, so a bad name is neither read, built nor logged again.
  byName_.emplace(shaderName, program);
  return *program;
}

}  // namespace hue
