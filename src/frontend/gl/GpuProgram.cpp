/*
 * Turns one shader source into a linked program and a table of its uniforms. Build compiles the
 * source twice, each time behind a different prelude, links the two stages, and only then calls
 * Introspect, since uniform locations exist only in a linked program. Introspect joins what GL
 * reports with the directives read from the source text. On each error path the GL objects made so
 * far are deleted before the error is returned.
 */
#include "frontend/gl/GpuProgram.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/render/Shader.h"

namespace hue {

namespace {

Result<GLuint> CompileStage(const GlApi& gl, GLenum stage, const std::string& text) {
  GLuint s = gl.CreateShader(stage);
  const char* src = text.c_str();
  gl.ShaderSource(s, 1, &src, nullptr);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    gl.GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // GL's length counts the closing zero and is 0 when there is no log, so the buffer holds at
    // least one character. Taking log.c_str() below drops the padding zeros.
    std::string log(static_cast<size_t>(len > 1 ? len : 1), '\0');
    gl.GetShaderInfoLog(s, len, nullptr, log.data());
    gl.DeleteShader(s);
    return Error{std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + log.c_str()};
  }
  return s;
}

// The "// default _BaseColor 1 1 1 1" and "// queue transparent" lines of a shader file.
struct Directives {
  std::map<std::string, Vec4> defaults;
  bool transparent = false;
};

// Read word by word with the C library, not with string streams: the browser build then
// carries no stream or locale code.
Directives ParseDirectives(const std::string& source) {
  // The '\r' lets files with Windows line ends parse: "transparent\r" still reads as
  // "transparent".
  static constexpr const char* kSpace = " \t\n\v\f\r";
  Directives out;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    const std::string line = source.substr(start, end - start);
    start = end + 1;
    size_t at = 0;
    // Takes the next word from `at` on and moves `at` just past it; false when only spaces are
    // left.
    auto word = [&](std::string& w) {
      const size_t from = line.find_first_not_of(kSpace, at);
      if (from == std::string::npos) return false;
      at = std::min(line.find_first_of(kSpace, from), line.size());
      w = line.substr(from, at - from);
      return true;
    };
    std::string slashes, keyword, name;
    if (!(word(slashes) && word(keyword) && word(name)) || slashes != "//") continue;
    if (keyword == "queue") {
      out.transparent = name == "transparent";
    } else if (keyword == "default") {
      float v[4] = {0, 0, 0, 0};
      const char* p = line.c_str() + at;
      for (float& f : v) {
        char* next = nullptr;
        const float read = std::strtof(p, &next);
        // strtof leaves `next` at `p` when it finds no number. The components not reached stay 0,
        // so "// default _BaseColor 1 0.5" gives (1, 0.5, 0, 0).
        if (next == p) break;
        f = read;
        p = next;
      }
      out.defaults[name] = {v[0], v[1], v[2], v[3]};
    }
  }
  return out;
}

}  // namespace

std::string GpuProgram::Prelude(bool vertex, Dialect dialect) {
  // GLSL wants the version line before everything else, so the shader source must not bring its
  // own. The closing #line makes the compiler's messages count from the source's first line, not
  // the prelude's.
  return std::string(dialect == Dialect::Es300 ? "#version 300 es\n" : "#version 330 core\n") +
         "precision highp float;\nprecision highp int;\n" + (vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n") +
         "#line 1\n";
}

Result<std::unique_ptr<GpuProgram>> GpuProgram::Build(const GlApi& gl, const std::string& name,
                                                      const std::string& source, Dialect dialect) {
  Result<GLuint> vertex = CompileStage(gl, GL_VERTEX_SHADER, Prelude(true, dialect) + source);
  if (!vertex) return vertex.error();
  const GLuint vs = *vertex;
  Result<GLuint> fragment = CompileStage(gl, GL_FRAGMENT_SHADER, Prelude(false, dialect) + source);
  if (!fragment) {
    gl.DeleteShader(vs);
    return fragment.error();
  }
  const GLuint fs = *fragment;
  GLuint id = gl.CreateProgram();
  gl.AttachShader(id, vs);
  gl.AttachShader(id, fs);
  gl.LinkProgram(id);
  // An attached shader is only marked for deletion here; GL frees it together with the program, so
  // a failed link needs just DeleteProgram.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    gl.GetProgramiv(id, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(len > 1 ? len : 1), '\0');
    gl.GetProgramInfoLog(id, len, nullptr, log.data());
    gl.DeleteProgram(id);
    return Error{std::string("link: ") + log.c_str()};
  }
  std::unique_ptr<GpuProgram> p(new GpuProgram(gl, name, id));
  p->Introspect(source);
  return p;
}

void GpuProgram::Introspect(const std::string& source) {
  auto loc = [&](const char* n) { return gl_.GetUniformLocation(id_, n); };
  builtins_.model = loc("uModel");
  builtins_.normalMatrix = loc("uNormalMatrix");
  builtins_.viewProjection = loc("uViewProjection");
  builtins_.lightDirection = loc("uLightDirection");
  builtins_.lightColor = loc("uLightColor");
  builtins_.ambient = loc("uAmbient");
  builtins_.groundAmbient = loc("uGroundAmbient");
  builtins_.skyTop = loc("uSkyTop");
  builtins_.skyHorizon = loc("uSkyHorizon");
  builtins_.cameraPosition = loc("uCameraPosition");
  builtins_.time = loc("uTime");
  builtins_.tint = loc("uTint");

  Directives directives = ParseDirectives(source);
  transparent_ = directives.transparent;
  const std::map<std::string, Vec4>& defaults = directives.defaults;
  GLint count = 0;
  gl_.GetProgramiv(id_, GL_ACTIVE_UNIFORMS, &count);
  // Uniform1i acts on the program in use, so the program must be current before the samplers get
  // their units below.
  gl_.UseProgram(id_);
  for (GLint i = 0; i < count; ++i) {
    char buf[256];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    gl_.GetActiveUniform(id_, static_cast<GLuint>(i), sizeof buf, &len, &size, &type, buf);
    std::string uname(buf, static_cast<size_t>(len));
    // Only active uniforms are listed, so a property the GLSL compiler dropped gets no entry, and
    // a default stated for it is ignored.
    if (uname.empty() || uname[0] != '_') continue;
    Property prop;
    prop.name = uname;
    prop.id = Shader::PropertyToID(uname);
    prop.location = gl_.GetUniformLocation(id_, uname.c_str());
    prop.type = type;
    auto d = defaults.find(uname);
    if (d != defaults.end()) prop.fallback = d->second;
    if (type == GL_SAMPLER_2D) {
      // Samplers take units 0, 1, 2 and so on in the order GL lists them. The unit is stored in
      // the program, so it is set once here, and textureUnits_ ends up as the number of samplers.
      prop.textureUnit = textureUnits_++;
      gl_.Uniform1i(prop.location, prop.textureUnit);
    }
    properties_.push_back(prop);
  }
  gl_.UseProgram(0);
}

GpuProgram::~GpuProgram() { gl_.DeleteProgram(id_); }

}  // namespace hue
