// Every content format says an unknown member, a wrong type and a bad value the same
// way, naming the file, the path inside it and the field.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/AssetLoaders.h"
#include "platform/PlatformTypes.h"
#include "platform/anim/AnimatorController.h"
#include "platform/audio/AudioClip.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Template.h"
#include "platform/core/ObjectPath.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// Feeds small JSON texts from memory through the asset library and its loaders, then checks the
// exact error messages or the assets that come out. The error cases go through one helper, which
// files the text under the path its kind is read from, loads it in a fresh library and returns the
// message. Other tests load good pictures and sample single texels, or call the colour parser, the
// template parser and the object path lookup directly. Component types are registered before each
// test, and a library gets its loaders installed before it is asked for a typed asset. The
// embedded tables are filled with raw pointers into the JSON strings, so those strings are
// declared first and outlive the library.
enum class Kind { Template, Material, Mesh, Sound, Controller, Picture };

// One input and the message it must produce. The nesting test compares only as many characters as
// `error` holds, so there it may be just the start of the message.
struct Case {
  Kind kind;
  std::string json;
  std::string error;  // the whole message
};

class ContentErrorsTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registration is repeated within one process and has to tolerate
  // that. Templates name their components by strings such as "SphereCollider", which must be known
  // before a template is parsed.
  void SetUp() override { RegisterPlatformTypes(); }

  // The error from loading `json` as the one file of its kind, "bad".
  std::string LoadError(const Case& c) {
    // The folder and extension must match what the library builds from the name and asset type:
    // Load<Material>("bad") reads materials/bad.json. A template carries its folder in the name
    // itself, so "t/bad" reads t/bad.json. A new Kind needs a row here, or at() throws.
    static const std::map<Kind, std::string> file = {
        {Kind::Template, "t/bad.json"},           {Kind::Material, "materials/bad.json"},
        {Kind::Mesh, "meshes/bad.json"},          {Kind::Sound, "audio/bad.json"},
        {Kind::Controller, "animation/bad.json"}, {Kind::Picture, "pictures/bad.json"}};
    // Refers into the static map, so the c_str() stored in the table stays valid for as long as
    // the library reads from it.
    const std::string& path = file.at(c.kind);
    // No row count is passed along, so the row of nulls marks the end of the table. The content
    // has an explicit size and needs no terminator.
    EmbeddedFile table[] = {{path.c_str(), reinterpret_cast<const unsigned char*>(c.json.data()), c.json.size()},
                            {nullptr, nullptr, 0}};
    // A new library for each call: a loaded asset is kept under its name, and all cases share the
    // name "bad", so a shared library could answer one case with the asset of another.
    AssetLibrary lib(AssetSource::Embedded(table));
    InstallAssetLoaders(lib);
    // The template argument selects the loader and the folder, which is why the same name "bad"
    // reaches a different file in each branch.
    switch (c.kind) {
      case Kind::Template:
        return test::ErrorOf(lib.LoadTemplate("t/bad"));
      case Kind::Material:
        return test::ErrorOf(lib.Load<Material>("bad"));
      case Kind::Mesh:
        return test::ErrorOf(lib.Load<Mesh>("bad"));
      case Kind::Sound:
        return test::ErrorOf(lib.Load<AudioClip>("bad"));
      case Kind::Controller:
        return test::ErrorOf(lib.Load<AnimatorController>("bad"));
      case Kind::Picture:
        return test::ErrorOf(lib.Load<RenderTexture>("bad"));
    }
    // Reached only by a value outside the enumerators, since each branch above returns.
    return {};
  }
};

// Compares whole messages, built as file, place, field and problem. In a template the place is the
// chain of object names from the root, as in Bad/Ball, and a child with no name appears by index,
// as in Bad/children[0]. Other formats give a list and index, as in layers[0], or (root) for the
// top level. A component's field is prefixed with its type, as in SphereCollider.radius.
TEST_F(ContentErrorsTest, EveryFormatNamesFilePathAndFieldInOneWording) {
  const std::vector<Case> cases = {
      // An unknown member.
      {Kind::Template, R"({"name": "Bad", "children": [{"name": "Ball", "components": [
          {"type": "SphereCollider", "radiuss": 1}]}]})",
       "t/bad.json: Bad/Ball: SphereCollider.radiuss: unknown member"},
      {Kind::Template, R"({"name": "Bad", "colour": 1})", "t/bad.json: Bad: colour: unknown member"},
      {Kind::Material, R"({"shader": "Lit", "colour": 1})", "materials/bad.json: (root): colour: unknown member"},
      {Kind::Mesh, R"({"shape": "box", "colour": 1})", "meshes/bad.json: (root): colour: unknown member"},
      {Kind::Sound, R"({"length": 1, "layers": [{"wave": "sine", "frequency": 440, "freq": 1}]})",
       "audio/bad.json: layers[0]: freq: unknown member"},
      {Kind::Controller, R"({"states": [{"name": "A", "spede": 1}]})",
       "animation/bad.json: states[0]: spede: unknown member"},
      {Kind::Picture, R"({"shapes": [{"shape": "disc", "radious": 1}]})",
       "pictures/bad.json: shapes[0]: radious: unknown member"},
      // A wrong type.
      {Kind::Template, R"({"name": "Bad", "children": [{"name": "Ball", "components": [
          {"type": "SphereCollider", "radius": "big"}]}]})",
       "t/bad.json: Bad/Ball: SphereCollider.radius: expected a number, found a string"},
      {Kind::Material, R"({"shader": "Lit", "floats": {"_FillPos": "half"}})",
       "materials/bad.json: floats: _FillPos: expected a number, found a string"},
      {Kind::Mesh, R"({"shape": "sphere", "radius": "big"})",
       "meshes/bad.json: (root): radius: expected a number, found a string"},
      {Kind::Sound, R"({"length": 1, "loop": 1, "layers": [{"wave": "sine", "frequency": 440}]})",
       "audio/bad.json: (root): loop: expected true or false, found an integer"},
      {Kind::Controller, R"({"states": [{"name": "A", "loop": 1}]})",
       "animation/bad.json: states[0]: loop: expected true or false, found an integer"},
      {Kind::Picture, R"({"shapes": [{"shape": "ring", "radius": "big"}]})",
       "pictures/bad.json: shapes[0]: radius: expected a number, found a string"},
      // A bad value.
      {Kind::Template, R"({"name": "Bad", "components": [{"type": "Canvas", "renderMode": "Sideways"}]})",
       "t/bad.json: Bad: Canvas.renderMode: bad value \"Sideways\": not one of ScreenSpace, WorldSpace"},
      {Kind::Template, R"({"name": "Bad", "children": [{"name": "Ball", "tag": "Boss"}]})",
       "t/bad.json: Bad/Ball: tag: bad value \"Boss\": unknown tag"},
      {Kind::Material, R"({"shader": "Lit", "colors": {"_BaseColor": [-1, 0, 0]}})",
       "materials/bad.json: colors: _BaseColor: bad value [-1,0,0]: channels must be from 0 to 100"},
      {Kind::Material, R"({"shader": "Lit", "colors": {"_EmissionColor": [1e30, 0, 0]}})",
       "materials/bad.json: colors: _EmissionColor: bad value [1e+30,0,0]: channels must be from 0 to 100"},
      {Kind::Picture,
       R"({"shapes": [)" +
           [] {
             // Builds 65 shapes, one over the limit, with a comma before each but the first. The
             // JSON gives no size, so the 64 texels a side in the expected message is the loader's
             // default.
             std::string s;
             for (int i = 0; i < 65; ++i) s += std::string(i ? "," : "") + R"({"shape": "disc"})";
             return s;
           }() +
           "]}",
       "pictures/bad.json: (root): shapes: has 65 shapes; a picture of 64 texels a side holds at most 64"},
      {Kind::Picture,
       R"({"size": 1024, "shapes": [{"shape": "disc"}, {"shape": "disc"}, {"shape": "disc"}, )"
       R"({"shape": "disc"}, {"shape": "ring"}]})",
       "pictures/bad.json: (root): shapes: has 5 shapes; a picture of 1024 texels a side holds at most 4"},
      {Kind::Sound,
       R"({"length": 1, "layers": [)" +
           [] {
             // 33 layers, one past the limit of 32. Each layer is valid by itself, so the count is
             // the only thing to refuse.
             std::string s;
             for (int i = 0; i < 33; ++i) s += std::string(i ? "," : "") + R"({"wave": "sine", "frequency": 440})";
             return s;
           }() +
           "]}",
       "audio/bad.json: (root): layers: has 33 layers; at most 32"},
      {Kind::Mesh, R"({"shape": "composite", "parts": [{"shape": "box", "submesh": -1}]})",
       "meshes/bad.json: parts[0]: submesh: bad value -1: must be from 0 to 63"},
      {Kind::Sound, R"({"length": 1, "layers": [{"wave": "sine", "frequency": 440, "sustain": 2}]})",
       "audio/bad.json: layers[0]: sustain: bad value 2: must be from 0 to 1"},
      {Kind::Controller, R"({"states": [{"name": "A", "exitTo": "B", "exitAfter": 1}]})",
       "animation/bad.json: states[0]: exitTo: bad value \"B\": no such state"},
      {Kind::Picture, R"({"shapes": [{"shape": "star"}]})",
       "pictures/bad.json: shapes[0]: shape: bad value \"star\": not one of disc, ring, arc, capsule, box"},
      // A member that is needed.
      {Kind::Template, R"({"name": "Bad", "children": [{"position": [0, 0, 0]}]})",
       "t/bad.json: Bad/children[0]: name: missing"},
      {Kind::Material, R"({"floats": {}})", "materials/bad.json: (root): shader: missing"},
      {Kind::Picture, R"({"size": 16})", "pictures/bad.json: (root): shapes: missing"},
      {Kind::Sound, R"({"length": 1, "layers": [{"wave": "sine"}]})", "audio/bad.json: layers[0]: frequency: missing"},
  };
  for (const Case& c : cases) {
    // The cases share one loop, so the JSON is attached to a failure to show which input caused
    // it. EXPECT lets the remaining cases run.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(LoadError(c), c.error);
  }
}

// Lengths and positions are fractions of the picture's side, y grows upwards, and a texel is
// judged near its centre: texel 16 of 32 lies at 16.5 / 32 = 0.516. Later shapes paint over
// earlier ones.
TEST_F(ContentErrorsTest, APictureIsDrawnFromItsShapesInOrder) {
  const std::string json = R"({"size": 32, "shapes": [
      {"shape": "disc", "center": [0.5, 0.5], "radius": 0.4, "color": [1, 0, 0, 1]},
      {"shape": "disc", "center": [0.5, 0.5], "radius": 0.1, "color": [0, 0, 1, 1]},
      {"shape": "arc", "center": [0.5, 0.5], "radius": 0.25, "width": 0.1, "from": 0, "to": 180,
       "color": [0, 1, 0, 1]}]})";
  EmbeddedFile table[] = {{"pictures/p.json", reinterpret_cast<const unsigned char*>(json.data()), json.size()},
                          {nullptr, nullptr, 0}};
  AssetLibrary lib(AssetSource::Embedded(table));
  InstallAssetLoaders(lib);
  Result<std::shared_ptr<RenderTexture>> pic = lib.Load<RenderTexture>("p");
  // Must come before the dereference below, as a failed load holds no texture. There the first
  // star gives the shared pointer and the second the texture, which `pic` keeps alive.
  ASSERT_TRUE(pic) << pic.error().message;
  const RenderTexture& t = **pic;
  EXPECT_EQ(t.width(), 32);
  EXPECT_EQ(t.GetPixel(0, 0).a, 0);                  // outside every shape: clear
  EXPECT_EQ(t.GetPixel(16, 16), Color(0, 0, 1, 1));  // the later disc over the earlier
  // Row 24 is at 24.5 / 32 = 0.766, which is 0.266 above the centre. The arc's stroke covers 0.2
  // to 0.3 from the centre (0.25 give or take half of 0.1), so it is hit. Row 8 lies 0.234 below,
  // also within that band, but 0 to 180 degrees spans only the upper half, so the red disc shows.
  EXPECT_EQ(t.GetPixel(16, 24), Color(0, 1, 0, 1));  // the arc's upper half
  EXPECT_EQ(t.GetPixel(16, 8), Color(1, 0, 0, 1));   // no arc below
  EXPECT_EQ(lib.Find<RenderTexture>("p"), *pic);     // read once, then kept
}

TEST_F(ContentErrorsTest, CapsulesHaveRoundEndsAndBoxesRoundedCorners) {
  // 32 texels: a capsule up the left quarter, a box with round corners on the right.
  const std::string json = R"({"size": 32, "shapes": [
      {"shape": "capsule", "start": [0.25, 0.25], "end": [0.25, 0.75], "width": 0.25, "color": [1, 0, 0, 1]},
      {"shape": "box", "center": [0.75, 0.5], "size": [0.375, 0.75], "radius": 0.125, "color": [0, 0, 1, 1]}]})";
  EmbeddedFile table[] = {{"pictures/q.json", reinterpret_cast<const unsigned char*>(json.data()), json.size()},
                          {nullptr, nullptr, 0}};
  AssetLibrary lib(AssetSource::Embedded(table));
  InstallAssetLoaders(lib);
  Result<std::shared_ptr<RenderTexture>> pic = lib.Load<RenderTexture>("q");
  ASSERT_TRUE(pic) << pic.error().message;
  const RenderTexture& t = **pic;
  EXPECT_EQ(t.GetPixel(8, 16), Color(1, 0, 0, 1));   // along the stroke
  // Row 26 is at 0.828, 0.078 past the end at 0.75 and inside the half width of 0.125. Row 30 is
  // at 0.953, 0.203 past it, and so stays clear.
  EXPECT_EQ(t.GetPixel(8, 26), Color(1, 0, 0, 1));   // the round end past `end`, within half the width
  EXPECT_EQ(t.GetPixel(8, 30).a, 0);                 // past the end cap
  EXPECT_EQ(t.GetPixel(12, 26).a, 0);                // beside the cap: round, not square
  EXPECT_EQ(t.GetPixel(24, 16), Color(0, 0, 1, 1));  // the box's middle
  // The box spans 0.5625 to 0.9375 across and 0.125 to 0.875 up. Column 18 is at 0.578, just
  // inside the left side.
  EXPECT_EQ(t.GetPixel(18, 16), Color(0, 0, 1, 1));  // near its side
  // The corner's circle is centred at (0.6875, 0.25) with radius 0.125. This texel, at (0.578,
  // 0.141), is about 0.155 away from it: inside the plain rectangle but outside the rounding.
  EXPECT_EQ(t.GetPixel(18, 4).a, 0);                 // its rounded-off corner
  EXPECT_EQ(t.GetPixel(24, 4), Color(0, 0, 1, 1));   // the bottom edge away from the corner
  // A box's size, like every length, is never negative.
  const std::string bad = R"({"shapes": [{"shape": "box", "size": [-1, 1]}]})";
  EmbeddedFile badTable[] = {{"pictures/b.json", reinterpret_cast<const unsigned char*>(bad.data()), bad.size()},
                             {nullptr, nullptr, 0}};
  AssetLibrary badLib(AssetSource::Embedded(badTable));
  InstallAssetLoaders(badLib);
  Result<std::shared_ptr<RenderTexture>> refused = badLib.Load<RenderTexture>("b");
  ASSERT_FALSE(refused);
  // Only the place and field are checked here, not the rest of the wording.
  EXPECT_NE(refused.error().message.find("shapes[0]: size"), std::string::npos) << refused.error().message;
}

TEST_F(ContentErrorsTest, OneColourParserForFieldsAndMaterials) {
  // A component colour keeps to 0..1; a material colour may glow above 1.
  const std::vector<std::pair<Json, Color>> good = {
      {Json::parse(R"("#FF000080")"), Color(1, 0, 0, 128 / 255.0f)},
      {Json::parse("[0, 0.5, 1]"), Color(0, 0.5f, 1, 1)},
      {Json::parse("[0, 0.5, 1, 0.25]"), Color(0, 0.5f, 1, 0.25f)},
  };
  // Values within 0 to 1 must read the same in both ranges; the range only moves the upper limit.
  // Three channels give alpha 1, and the hex alpha 80 is 128 of 255.
  for (const auto& [j, want] : good) {
    EXPECT_EQ(test::Must(ParseColor(j, ColorRange::Unit)), want) << j;
    EXPECT_EQ(test::Must(ParseColor(j, ColorRange::Hdr)), want) << j;
  }
  EXPECT_EQ(test::Must(ParseColor(Json::parse("[2, 1, 0]"), ColorRange::Hdr)), Color(2, 1, 0, 1));
  // Each entry fails for a different reason: a channel over the limit, a list of the wrong length,
  // a bad hex digit, a string without the hash form, and a type that is no colour at all.
  // ParseColor is called without a range below, and the first message shows that this means 0 to
  // 1.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"[2, 1, 0]", "bad value [2,1,0]: channels must be from 0 to 1"},
      {"[1, 1]", "expected a colour [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\", found a list of 2"},
      {R"("#12345G")", "bad value \"#12345G\": not a hex colour"},
      {R"("red")", "bad value \"red\": not \"#RRGGBB[AA]\""},
      {"true", "expected a colour [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\", found a boolean"},
  };
  for (const auto& [text, error] : bad) EXPECT_EQ(test::ErrorOf(ParseColor(Json::parse(text))), error) << text;

  // The component field reads through the same parser.
  test::TestWorld w;
  EmbeddedFile none[] = {{nullptr, nullptr, 0}};
  AssetLibrary lib(AssetSource::Embedded(none));
  // The name alone supplies the file part of the message: t/Light becomes t/Light.json although
  // the tree is passed in directly and no such file exists.
  Template t("t/Light");
  EXPECT_EQ(test::ErrorOf(
                t.Parse(Json::parse(R"({"name": "L", "components": [{"type": "Image", "color": [2, 1, 0]}]})"), lib)),
            "t/Light.json: L: Image.color: bad value [2,1,0]: channels must be from 0 to 1");
}

// The loader and Transform::Find walk paths by one rule.
TEST_F(ContentErrorsTest, APathThatMatchesTwoChildrenIsAnErrorForTheLoaderAndForFind) {
  test::TestWorld w;
  SceneObject& root = w->CreateObject("Rig");
  SceneObject& arm = w->CreateObject("Arm", &root.transform());
  w->CreateObject("Hand", &arm.transform());
  w->CreateObject("Hand", &arm.transform());
  SceneObject& eye = w->CreateObject("Eye", &root.transform());
  // One string is expected from both the live objects and the template, which pins the two lookups
  // to the same wording. The child numbers count within Arm, so the different order of Eye and Arm
  // in the two trees does not matter.
  const std::string twice =
      "object path \"Arm/Hand\" is ambiguous: children 0 and 1 of \"Arm\" are both named \"Hand\"";
  // Find reports any failure as null, while FindPath carries the reason. Paths start below the
  // object asked, so "Rig" is not part of them. "." is the object itself, but an empty path is an
  // error.
  EXPECT_EQ(root.transform().Find("Arm/Hand"), nullptr);
  EXPECT_EQ(test::ErrorOf(root.transform().FindPath("Arm/Hand")), twice);
  EXPECT_EQ(root.transform().Find("Eye"), &eye.transform());
  EXPECT_EQ(root.transform().Find("."), &root.transform());
  EXPECT_EQ(test::ErrorOf(root.transform().FindPath("Arm/Foot")), "no object at path \"Arm/Foot\"");
  EXPECT_EQ(test::ErrorOf(root.transform().FindPath("")), "empty object path");

  EmbeddedFile none[] = {{nullptr, nullptr, 0}};
  AssetLibrary lib(AssetSource::Embedded(none));
  Template t("t/Rig");
  ASSERT_TRUE(test::Ok(t.Parse(Json::parse(R"({"name": "Rig", "children": [{"name": "Eye"},
      {"name": "Arm", "children": [{"name": "Hand"}, {"name": "Hand"}]}]})"),
                               lib)));
  EXPECT_EQ(test::ErrorOf(t.FindNode("Arm/Hand")), twice);
  EXPECT_EQ(test::Must(t.FindNode("Eye"))->name, "Eye");
  EXPECT_EQ(test::Must(t.FindNode(".")), &t.root());
  EXPECT_EQ(test::ErrorOf(t.FindNode("Arm/Foot")), "no object at path \"Arm/Foot\"");
}

TEST_F(ContentErrorsTest, NestingBeyondTheLimitsIsRefusedBeforeItCanExhaustTheStack) {
  // The smallest inputs that once crashed: brackets 90,000 deep, children 13,000 deep.
  std::string deepChildren;
  // Each round opens an object and a list, so 13,000 rounds nest 26,000 levels in about 305 KiB.
  // That is below the size limit, leaving depth as the reason for refusal.
  for (int i = 0; i < 13000; ++i) deepChildren += R"({"name":"c","children":[)";
  // The bracket inputs are never closed, so the depth error has to come while reading, before the
  // text is found to be incomplete. With 128 levels allowed, the 129th bracket, at offset 128
  // counted from zero, is the one refused. The blank text tests size instead: 5 * 1024 KiB is 5120
  // KiB.
  const std::vector<Case> cases = {
      {Kind::Template, std::string(90000, '['), "t/bad.json: nested too deeply (more than 128 levels, at byte 128)"},
      {Kind::Material, R"({"shader":)" + std::string(200, '{'), "materials/bad.json: nested too deeply"},
      {Kind::Template, deepChildren, "t/bad.json: nested too deeply"},
      {Kind::Template, std::string(5 * 1024 * 1024, ' '), "t/bad.json: too large (5120 KiB, at most 4096 KiB)"},
  };
  for (const Case& c : cases) {
    const std::string error = LoadError(c);
    // Compares only the leading part, and prints at most 200 characters so that a failure cannot
    // flood the log with the input.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error.substr(0, 200);
  }
  // A tree handed over already parsed is bounded by the template parser itself.
  Json tree = {{"name", "leaf"}};
  // Moves the tree into its own new parent, so a round does not copy all the levels built so far.
  for (int i = 0; i < 200; ++i) tree = Json{{"name", "n"}, {"children", Json::array({std::move(tree)})}};
  AssetLibrary lib(AssetSource::Embedded(nullptr));
  Template t("t/deep");
  const std::string error = test::ErrorOf(t.Parse(tree, lib));
  EXPECT_NE(error.find("children: nested too deeply (more than 62 levels)"), std::string::npos) << error;
  // A tree at the limit builds.
  Json ok = {{"name", "leaf"}};
  // Parsed from text, so this tree must pass both limits. At the 62 levels named in the message
  // above, each wrapper adds an object and a list and the leaf one more object: 62 * 2 + 1 = 125
  // levels, within the 128 allowed for text. The same Template is used again, so a failed Parse
  // must not spoil the next one.
  for (int i = 0; i < Template::kMaxDepth; ++i) ok = Json{{"name", "n"}, {"children", Json::array({std::move(ok)})}};
  EXPECT_TRUE(t.Parse(ok.dump(), lib).ok());
}

}  // namespace
}  // namespace hue
