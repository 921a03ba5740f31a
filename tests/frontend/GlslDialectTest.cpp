// Every shader file must also compile as GLSL ES 3.00, the language of the web build.
#include <gtest/gtest.h>

#include <string>

#include "frontend/GameWindow.h"
#include "frontend/GpuProgram.h"
#include "platform/content/EmbeddedAssets.h"

namespace hue::test {
namespace {

void BuildEveryShader(bool es) {
  WindowSettings s;
  s.width = s.height = 16;
  s.offscreen = true;
  s.glEs = es;
  GameWindow w;
  std::string error;
  ASSERT_TRUE(w.Open(s, error)) << error;
  const GpuProgram::Dialect dialect = es ? GpuProgram::Dialect::Es300 : GpuProgram::Dialect::Desktop330;
  int built = 0;
  for (const EmbeddedFile* f = EmbeddedFiles(); f->path; ++f) {
    std::string path = f->path;
    if (path.rfind("shaders/", 0) != 0 || path.size() < 5 || path.compare(path.size() - 5, 5, ".glsl") != 0) continue;
    SCOPED_TRACE(path);
    std::string source(reinterpret_cast<const char*>(f->data), f->size);
    auto p = GpuProgram::Build(w.gl(), path, source, error, dialect);
    EXPECT_TRUE(p) << error;
    ++built;
  }
  EXPECT_GE(built, 5);  // Lit, Unlit, Sprite, Line, Particles at least
}

TEST(GlslDialect, ShadersCompileAsDesktopGlsl330) { BuildEveryShader(false); }
TEST(GlslDialect, ShadersCompileAsGlslEs300) { BuildEveryShader(true); }

TEST(GlslDialect, ACompileErrorNamesTheStage) {
  WindowSettings s;
  s.width = s.height = 16;
  s.offscreen = true;
  GameWindow w;
  std::string error;
  ASSERT_TRUE(w.Open(s, error)) << error;
  EXPECT_FALSE(GpuProgram::Build(w.gl(), "broken", "#ifdef FRAGMENT\nvoid main() { nope; }\n#endif\n", error));
  EXPECT_NE(error.find("fragment"), std::string::npos) << error;
}

}  // namespace
}  // namespace hue::test
