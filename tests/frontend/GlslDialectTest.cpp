// Every shader file must also compile as GLSL ES 3.00, the language of the web build.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "frontend/gl/GpuProgram.h"
#include "frontend/gl/ShaderLibrary.h"
#include "frontend/sdl/GameWindow.h"
#include "platform/content/AssetSource.h"
#include "platform/content/EmbeddedAssets.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

// A 16 x 16 off-screen window: enough of a GL context to build programs in.
WindowSettings TinyWindow(bool es = false) {
  WindowSettings s;
  s.width = s.height = 16;
  s.offscreen = true;
  s.glEs = es;
  return s;
}

// Walks the embedded file table up to its null path and builds each shader in a real GL context.
// The ASSERTs need a void function and leave only this one, so a source that cannot be read ends
// the walk.
void BuildEveryShader(bool es) {
  GameWindow w;
  ASSERT_TRUE(test::Ok(w.Open(TinyWindow(es))));
  // The same flag chooses the context and the dialect: the driver must be given the language its
  // context speaks.
  const GpuProgram::Dialect dialect = es ? GpuProgram::Dialect::Es300 : GpuProgram::Dialect::Desktop330;
  int built = 0;
  const AssetSource assets = AssetSource::Embedded(EmbeddedFiles());
  for (const EmbeddedFile* f = EmbeddedFiles(); f->path; ++f) {
    std::string path = f->path;
    // Only whole programs pass: a shared piece ends in ".glslh", so its last five letters are
    // "glslh" and it is skipped, having no stages of its own to build.
    if (path.rfind("shaders/", 0) != 0 || path.size() < 5 || path.compare(path.size() - 5, 5, ".glsl") != 0) continue;
    SCOPED_TRACE(path);
    Result<std::string> source = ShaderLibrary::ReadSource(assets, path);
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_TRUE(test::Ok(GpuProgram::Build(w.gl(), path, *source, dialect)));
    ++built;
  }
  // Without a floor, a table with no shaders in it would pass with nothing built.
  EXPECT_GE(built, 5);  // Lit, Unlit, Sprite, Line, Particles at least
}

TEST(GlslDialect, ShadersCompileAsDesktopGlsl330) { BuildEveryShader(false); }
TEST(GlslDialect, ShadersCompileAsGlslEs300) { BuildEveryShader(true); }

// Shared pieces are taken in where a shader names them; a bad one is named.
TEST(ShaderSource, PiecesAreTakenInAndBadOnesNamed) {
  auto bytes = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
  static const char kPiece[] = "float Half(float x) { return x * 0.5; }";
  static const char kNested[] = "#include \"Piece.glslh\"\n";
  static const char kGood[] = "a\n#include \"Piece.glslh\"\nb\n";
  static const char kMissing[] = "#include \"Gone.glslh\"\n";
  static const char kNotAPiece[] = "#include \"Good.glsl\"\n";
  static const char kUnclosed[] = "#include \"Piece.glslh\n";
  static const char kOutside[] = "#include \"../Piece.glslh\"\n";
  static const char kTwice[] = "#include \"Nested.glslh\"\n";
  // A small stand-alone file table, closed by a null path like the embedded one. The sizes leave
  // out each literal's closing zero byte, which would otherwise end up inside the joined source.
  const EmbeddedFile files[] = {
      {"shaders/Piece.glslh", bytes(kPiece), sizeof kPiece - 1},
      {"shaders/Nested.glslh", bytes(kNested), sizeof kNested - 1},
      {"shaders/Good.glsl", bytes(kGood), sizeof kGood - 1},
      {"shaders/Missing.glsl", bytes(kMissing), sizeof kMissing - 1},
      {"shaders/NotAPiece.glsl", bytes(kNotAPiece), sizeof kNotAPiece - 1},
      {"shaders/Unclosed.glsl", bytes(kUnclosed), sizeof kUnclosed - 1},
      {"shaders/Outside.glsl", bytes(kOutside), sizeof kOutside - 1},
      {"shaders/Twice.glsl", bytes(kTwice), sizeof kTwice - 1},
      {nullptr, nullptr, 0},
  };
  const AssetSource source = AssetSource::Embedded(files);
  Result<std::string> good = ShaderLibrary::ReadSource(source, "shaders/Good.glsl");
  ASSERT_TRUE(good) << good.error().message;
  // The piece replaces the include line's text but not its line break, so "b" still starts a line
  // of its own.
  EXPECT_EQ(*good, std::string("a\n") + kPiece + "\nb\n");
  // Each row breaks one rule: the piece must exist, end in ".glslh", have its closing quote and
  // stay inside the folder. Twice names a valid piece, Nested, which fails because it includes
  // another.
  const struct {
    const char* path;
    const char* says;
  } bad[] = {
      {"shaders/Missing.glsl", "include \"Gone.glslh\""}, {"shaders/NotAPiece.glsl", "bad include"},
      {"shaders/Unclosed.glsl", "bad include"},           {"shaders/Outside.glsl", "bad include"},
      {"shaders/Twice.glsl", "a piece includes nothing"},
  };
  for (const auto& c : bad) {
    Result<std::string> r = ShaderLibrary::ReadSource(source, c.path);
    ASSERT_FALSE(r) << c.path;
    // The error names the shader that was asked for, even when the fault lies in a piece it
    // includes, as with Twice.
    EXPECT_NE(r.error().message.find(c.path), std::string::npos) << r.error().message;
    EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
  }
}

TEST(GlslDialect, ACompileErrorNamesTheStage) {
  GameWindow w;
  ASSERT_TRUE(test::Ok(w.Open(TinyWindow())));
  // Only the fragment stage holds the undeclared name. The source spells FRAGMENT in capitals, so
  // the lower-case word must come from the error's own text and not from an echo of the source.
  const std::string error =
      test::ErrorOf(GpuProgram::Build(w.gl(), "broken", "#ifdef FRAGMENT\nvoid main() { nope; }\n#endif\n"));
  EXPECT_NE(error.find("fragment"), std::string::npos) << error;
}

// "// default NAME x y z w" gives a property's value when nothing sets it (missing numbers
// are 0, a word ends them), "// queue transparent" draws the program blended; other
// comments, and lines not led by "//" alone, say nothing.
TEST(GlslDialect, DirectiveLinesGiveDefaultsAndTheQueue) {
  GameWindow w;
  ASSERT_TRUE(test::Ok(w.Open(TinyWindow())));
  // Each uniform enters the sum, since a GLSL compiler may drop one that nothing reads, and the
  // count below expects all six.
  const std::string uniforms =
      "uniform vec4 _Full; uniform vec4 _Short; uniform vec4 _Word; uniform vec4 _Tabs; uniform vec4 _Glued;\n"
      "uniform vec4 _None;\n"
      "#ifdef VERTEX\nlayout(location = 0) in vec3 aPos;\nvoid main() { gl_Position = vec4(aPos, 1.0); }\n#endif\n"
      "#ifdef FRAGMENT\nout vec4 oColor;\n"
      "void main() { oColor = _Full + _Short + _Word + _Tabs + _Glued + _None; }\n#endif\n";
  // Numbers may be signed or in exponent form (2e1 is 20), and tabs or a carriage return do not
  // disturb them. _Word stops at "five", so 6 and 7 are not taken up and it reads 4 0 0 0. _Glued
  // has no space after the slashes, so its line is a plain comment.
  const std::string directives =
      "// default _Full 0.25 -1.5 2e1 1\n"
      "// default _Short 3\n"
      "// default _Word 4 five 6 7\n"
      "//\tdefault\t_Tabs  0.5\t0.75 1 1\r\n"
      "//default _Glued 9 9 9 9\n"
      "// a comment 1 2 3 4\n";
  const struct {
    const char* extra;
    bool transparent;
  } queues[] = {
      {"", false}, {"// queue transparent\n", true}, {"// queue opaque\n", false}, {"//queue transparent\n", false}};
  // The program is built anew for each queue line, with the same defaults, so the queue line must
  // not disturb them either.
  for (const auto& q : queues) {
    SCOPED_TRACE(q.extra);
    Result<std::unique_ptr<GpuProgram>> p = GpuProgram::Build(w.gl(), "directives", directives + q.extra + uniforms);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ((*p)->transparent(), q.transparent);
    std::map<std::string, Vec4> got;
    for (const GpuProgram::Property& prop : (*p)->properties()) got[prop.name] = prop.fallback;
    const std::map<std::string, Vec4> want = {
        {"_Full", {0.25f, -1.5f, 20, 1}}, {"_Short", {3, 0, 0, 0}}, {"_Word", {4, 0, 0, 0}},
        {"_Tabs", {0.5f, 0.75f, 1, 1}},   {"_Glued", {0, 0, 0, 0}}, {"_None", {0, 0, 0, 0}},
    };
    // Counted before the lookups: got[name] makes a zero entry for a name that is absent, which
    // would pass for _Glued and _None.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, v] : want) {
      SCOPED_TRACE(name);
      // Exact comparison works because the expected numbers, such as 0.75 and -1.5, have exact
      // float values.
      EXPECT_EQ(got[name].x, v.x);
      EXPECT_EQ(got[name].y, v.y);
      EXPECT_EQ(got[name].z, v.z);
      EXPECT_EQ(got[name].w, v.w);
    }
  }
}

}  // namespace
}  // namespace hue::test
