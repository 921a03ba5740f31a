#pragma once
// A linked GLSL program with its uniforms. Uniforms whose names start with '_' are
// material properties ("_BaseColor"): the renderer fills them from the renderer's
// blocks and material, and from the defaults the shader file states when neither
// sets them.
#include <memory>
#include <string>
#include <vector>

#include "frontend/gl/GlApi.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

class GpuProgram {
 public:
  struct Property {
    std::string name;
    int id = -1;  // Shader::PropertyToID(name)
    GLint location = -1;
    GLenum type = 0;       // GL_FLOAT, GL_FLOAT_VEC4, GL_SAMPLER_2D, ...
    int textureUnit = -1;  // samplers only
    Vec4 fallback;         // when nothing sets it
  };
  // Locations of the uniforms the renderer sets itself; -1 where the program has none.
  struct Builtins {
    GLint model = -1, normalMatrix = -1, viewProjection = -1;
    GLint lightDirection = -1, lightColor = -1, ambient = -1, cameraPosition = -1, time = -1;
    GLint groundAmbient = -1, skyTop = -1, skyHorizon = -1;
    GLint tint = -1;  // a sprite's or line's own colour
  };

  // Compiles both stages from one source, the VERTEX or FRAGMENT section chosen by the
  // prelude; "// default NAME x y z w" lines in it give property defaults. The error
  // gives the compiler's words. A "// queue transparent" line draws it blended, after
  // the opaque programs.
  // The GLSL the prelude asks for: desktop GL 3.3 core, or ES 3.00 (WebGL2, phones).
  enum class Dialect { Desktop330, Es300 };
  // What this build's GL speaks: the browser build's WebGL2 takes ES 3.00 only.
#ifdef __EMSCRIPTEN__
  static constexpr Dialect kNativeDialect = Dialect::Es300;
#else
  static constexpr Dialect kNativeDialect = Dialect::Desktop330;
#endif

  static Result<std::unique_ptr<GpuProgram>> Build(const GlApi& gl, const std::string& name, const std::string& source,
                                                   Dialect dialect = kNativeDialect);
  ~GpuProgram();
  GpuProgram(const GpuProgram&) = delete;
  GpuProgram& operator=(const GpuProgram&) = delete;

  const std::string& name() const { return name_; }
  GLuint id() const { return id_; }
  const Builtins& builtins() const { return builtins_; }
  const std::vector<Property>& properties() const { return properties_; }
  int textureUnits() const { return textureUnits_; }
  bool transparent() const { return transparent_; }

  // The text put before a shader's source: the version line, precision (required by
  // ES, harmless on the desktop) and the stage's define.
  static std::string Prelude(bool vertex, Dialect dialect = kNativeDialect);

 private:
  GpuProgram(const GlApi& gl, std::string name, GLuint id) : gl_(gl), name_(std::move(name)), id_(id) {}
  void Introspect(const std::string& source);

  const GlApi& gl_;
  std::string name_;
  GLuint id_;
  Builtins builtins_;
  std::vector<Property> properties_;
  int textureUnits_ = 0;
  bool transparent_ = false;
};

}  // namespace hue
