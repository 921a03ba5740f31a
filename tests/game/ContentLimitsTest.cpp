// Content that once exhausted memory, turned infinite or multiplied without bound is
// refused at load, naming the file, the object and the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "testing/Results.h"
#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

// Joins n JSON objects with commas, without the enclosing brackets, numbering the names from 0:
// Objects("m", 2, "") gives {"name":"m0"},{"name":"m1"}. The body is pasted right after the name,
// so it must be empty or begin with its own comma.
std::string Objects(const std::string& prefix, int n, const std::string& body) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string("{\"name\":\"") + prefix + std::to_string(i) + "\"" + body + "}";
  return s;
}

// Each case writes its files to a folder of its own, loads t/x from there and compares the error
// with the expected text. A level's faults are reported against the scene that lists it in
// StaticLevels, so those messages begin with t/x.json and name the level template further on. The
// last part loads content that sits at or just under several of the limits.
TEST(ContentLimits, RefusedAtLoadNamingFileObjectAndField) {
  RegisterGameTypes();
  const std::string paintable = R"(,"components":[{"type":"Paintable"}])";
  struct File {
    std::string path, text;
  };
  // The counts in the messages include the roots. Each t/mid copy is a root with 200 children, 201
  // objects, so 200 copies and Top make 200 * 201 + 1 = 40201; the level Many makes 2000 + 1 =
  // 2001, one over its limit. A float ends near 3.4e38, so 1e39 is refused as not finite, while
  // 2^64 would fit a float and is refused by the range for scales instead.
  struct Case {
    const char* what;
    std::vector<File> files;  // the first is the one loaded
    std::string error;        // the start of the message
  } cases[] = {
      {"a pool of two billion sound sources",
       {{"t/x.json", R"({"name":"Sound","components":[{"type":"SoundPlayer","PoolCount":2147483647}]})"}},
       "t/x.json: Sound: SoundPlayer.PoolCount: bad value 2147483647: must be from 0 to 256"},
      {"an emitter of a billion particles",
       {{"t/x.json", R"({"name":"Spray","components":[{"type":"ParticleEmitter","maxParticles":1000000000}]})"}},
       "t/x.json: Spray: ParticleEmitter.maxParticles: bad value 1000000000: must be from 0 to 100000"},
      {"a position past the float range",
       {{"t/x.json", R"({"name":"Far","position":[0,0,1e39]})"}},
       "t/x.json: Far: position: bad value [0,0,1e+39]: each number must be finite"},
      {"a field past the float range",
       {{"t/x.json", R"({"name":"Ball","components":[{"type":"SphereCollider","radius":-1e39}]})"}},
       "t/x.json: Ball: SphereCollider.radius: bad value -1e+39: must be finite"},
      {"a colour channel above 1",
       {{"t/x.json", R"({"name":"Spray","components":[{"type":"ParticleEmitter","startColor":[2,0,0,1]}]})"}},
       "t/x.json: Spray: ParticleEmitter.startColor: bad value [2,0,0,1]: "},
      {"copies multiplying into millions of objects",
       {{"t/x.json", R"({"name":"Top","children":[)" + Objects("c", 200, R"(,"template":"t/mid")") + "]}"},
        {"t/mid.json", R"({"name":"Mid","children":[)" + Objects("m", 200, "") + "]}"}},
       "t/x.json: Top: children: makes 40201 objects with its copies; at most 20000"},
      {"a level of 9 paintable road pieces",
       {{"t/x.json", R"({"name":"Scene","components":[{"type":"LevelManager","StaticLevels":["levels/Big"]}]})"},
        {"levels/Big.json",
         R"({"name":"Big","components":[{"type":"LevelInfo"}],"children":[)" + Objects("Road", 9, paintable) + "]}"}},
       "t/x.json: Scene: LevelManager.StaticLevels: [0]: level template \"levels/Big\" has 9 paintable surfaces; "
       "their paint textures fit the level's budget of 128 MiB only up to 8"},
      {"a level with one figure copied a thousand times",
       {{"t/x.json", R"({"name":"Scene","components":[{"type":"LevelManager","StaticLevels":["levels/Crowd"]}]})"},
        {"levels/Crowd.json", R"({"name":"Crowd","components":[{"type":"LevelInfo"}],"children":[)" +
                                  Objects("F", 1000, R"(,"template":"t/fig")") + "]}"},
        {"t/fig.json", R"({"name":"Fig"})"}},
       "t/x.json: Scene: LevelManager.StaticLevels: [0]: level template \"levels/Crowd\" copies \"t/fig\" 1000 times; "
       "at most 100"},
      {"a level of more objects than a frame can step",
       {{"t/x.json", R"({"name":"Scene","components":[{"type":"LevelManager","StaticLevels":["levels/Many"]}]})"},
        {"levels/Many.json",
         R"({"name":"Many","components":[{"type":"LevelInfo"}],"children":[)" + Objects("O", 2000, "") + "]}"}},
       "t/x.json: Scene: LevelManager.StaticLevels: [0]: level template \"levels/Many\" makes 2001 objects; at most "
       "2000"},
      {"a scale of 2^64",
       {{"t/x.json", R"({"name":"Huge","scale":[1,18446744073709551616,1]})"}},
       "t/x.json: Huge: scale: bad value [1,1.8446744073709552e+19,1]: each number must be from -10000 to 10000"},
      {"a particle lifetime of -1e30",
       {{"t/x.json", R"({"name":"Spray","components":[{"type":"ParticleEmitter","startLifetime":-1e30}]})"}},
       "t/x.json: Spray: ParticleEmitter.startLifetime: bad value -1e+30: must be from 0 to 1000"},
      {"a particle size picked up to 1e30",
       {{"t/x.json", R"({"name":"Spray","components":[{"type":"ParticleEmitter","startSize":{"min":1,"max":1e30}}]})"}},
       "t/x.json: Spray: ParticleEmitter.startSize: bad value {\"min\":1,\"max\":1e+30}: must be from 0 to 1000"},
  };
  for (const Case& c : cases) {
    // Fresh for every case, so no file of an earlier one can be found by the library, which is
    // also new each time. The library is declared later and so is destroyed before the folder
    // object.
    test::TempFolder tmp;
    for (const File& f : c.files) {
      // Paths such as levels/Big.json need their directory made first; making one that already
      // exists is not an error, so two files may share t.
      std::filesystem::create_directories((tmp / f.path).parent_path());
      test::WriteFile(tmp / f.path, f.text);
    }
    AssetLibrary lib(AssetSource::Folder(tmp.path().string()));
    InstallAssetLoaders(lib);
    const std::string error = test::ErrorOf(lib.LoadTemplate("t/x"));
    // Only the first c.error.size() characters are compared, so an expected text may stop early,
    // as the colour case does after "bad value [2,0,0,1]: ". The full message is printed on a
    // mismatch.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
  }
  // At the limits, each loads.
  test::TempFolder tmp;
  std::filesystem::create_directories(tmp / "t");
  std::filesystem::create_directories(tmp / "levels");
  // One scene tries several limits at once: a PoolCount of 256 is the top of its range and still
  // allowed, and 3e38 is large but still a finite float. A position has no range like the one for
  // scales, so being finite is enough here.
  test::WriteFile(tmp / "t/x.json",
                  R"({"name":"Scene","components":[{"type":"LevelManager","StaticLevels":["levels/Ok"]},)"
                  R"({"type":"SoundPlayer","PoolCount":256}],"position":[0,0,3e38]})");
  // Eight roads are the most paintable surfaces the budget allows. The Castle is a ninth child but
  // carries no Paintable component, so it does not add to that count.
  test::WriteFile(tmp / "levels/Ok.json", R"({"name":"Ok","components":[{"type":"LevelInfo"}],"children":[)" +
                                              Objects("Road", 8, paintable) +
                                              R"(,{"name":"Castle","components":[{"type":"Castle"}]}]})");
  AssetLibrary lib(AssetSource::Folder(tmp.path().string()));
  InstallAssetLoaders(lib);
  EXPECT_TRUE(test::Ok(lib.LoadTemplate("t/x")));
}

}  // namespace
}  // namespace hue
