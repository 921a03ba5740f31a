/*
 * Builds scene objects from small JSON templates and checks the resulting tree, the order in which
 * creation handlers ran and the error a bad file gives. The fixture turns a map of paths and texts
 * into an embedded table, puts an AssetLibrary over it and hands that to the world; a test then
 * loads a template and instantiates it. Library has to run before Load, which reads through the
 * library it made. Probe writes its handlers into the global g_events, so their order can be
 * compared as plain strings. The last test needs no world and checks which paths an AssetSource
 * refuses.
 */
#include "platform/content/Template.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "platform/content/AssetLibrary.h"
#include "platform/content/AssetSource.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// Filled in the order the handlers run. Being global it outlives each test's world, so SetUp
// empties it, and a test that watches a later step clears it again.
std::vector<std::string> g_events;

// An asset kind defined by the tests themselves. The text in kAssetKind is the word that errors
// use, as in: no palette named "cold".
struct Palette {
  static constexpr const char* kAssetKind = "palette";
  int colours = 0;
};

// Logs its creation handlers with what its fields held at that time.
class Probe : public Component {
 public:
  int Id = 0;
  float Speed = 0;
  Vec3 Size;
  ObjectHandle Target;
  // Wants a component and not just an object: a path to an object that has no Probe makes the
  // build fail, even though the path itself is good.
  Ref<Probe> Other;
  std::vector<ObjectHandle> List;
  std::shared_ptr<const Template> Spawn;
  std::shared_ptr<const Palette> Colours;

  // The strings are the keys that templates write and errors print, as in TestProbe.Size. A key
  // that isn't listed here is reported as an unknown member.
  static void Reflect(TypeBuilder<Probe>& t) {
    t.Field("Id", &Probe::Id)
        .Field("Speed", &Probe::Speed)
        .Field("Size", &Probe::Size)
        .Field("Target", &Probe::Target)
        .Field("Other", &Probe::Other)
        .Field("List", &Probe::List)
        .Field("Spawn", &Probe::Spawn)
        .Field("Colours", &Probe::Colours);
  }
  // Logs the target's name beside the Id to prove that references were already resolved when the
  // handler ran. An unset Target prints as a dash.
  void Awake() override {
    g_events.push_back("Awake " + std::to_string(Id) + " target=" + (Target ? Target->name : std::string("-")));
  }
  void OnEnable() override { g_events.push_back("OnEnable " + std::to_string(Id)); }
};

// Gives an object a component that is not a Probe, for the cases where a reference or an override
// asks for one the object lacks.
class Plain : public Component {};

// Templates give a layer by name, Floor or Crowd, and the built object holds the number.
constexpr int kFloor = 12, kCrowd = 13;

class TemplateTest : public ::testing::Test {
 protected:
  // Loading looks up component types, layers and tags by name and fails on an unknown one, so all
  // of them have to be in place before a test calls Load. SetUp runs for each test while the
  // registry is global, so the same names are registered again and again.
  void SetUp() override {
    TypeRegistry::Global().Register<Probe>("TestProbe");
    TypeRegistry::Global().Register<Plain>("TestPlain");
    // Names of our own, the way a game defines its layers and tags before its content.
    Layers::Define(kFloor, "Floor");
    Layers::Define(kCrowd, "Crowd");
    Tags::Define("Member");
    g_events.clear();
  }

  // Files as an embedded table, the way the game ships them.
  AssetLibrary& Library(const std::map<std::string, std::string>& files) {
    // The table takes bare pointers into these strings, so they are kept in a member rather than
    // read from the argument, which may be a temporary that ends with the call.
    texts_ = files;
    table_.clear();
    for (auto& [path, text] : texts_)
      table_.push_back({path.c_str(), reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    // Embedded gets a pointer and no length, so a row with a null path marks the end.
    table_.push_back({nullptr, nullptr, 0});
    // The pointer is taken after the last push_back, since growing the vector may move its rows.
    lib_ = std::make_unique<AssetLibrary>(AssetSource::Embedded(table_.data()));
    // The world holds a bare pointer while lib_ keeps ownership. Each call replaces the library,
    // so the pointer has to be set anew each time.
    w->assets = lib_.get();
    return *lib_;
  }
  // For files that are expected to load. Tests of load errors call LoadTemplate on lib_ themselves
  // to get at the message.
  std::shared_ptr<const Template> Load(const std::string& name) { return test::Must(lib_->LoadTemplate(name)); }

  test::TestWorld w;
  // The order of these three matters: table_ points into texts_ and lib_ is built over table_.
  // Members are destroyed in reverse, so the library goes before the data under it.
  std::map<std::string, std::string> texts_;
  std::vector<EmbeddedFile> table_;
  std::unique_ptr<AssetLibrary> lib_;
};

// Target names a child in the same file, so each copy has to end up pointing at its own Skin. Id
// 10 marks the copies in the log.
const char* kFigure = R"({
  "name": "Figure", "tag": "Member", "layer": "Crowd",
  "components": [ {"type": "TestProbe", "Id": 10, "Target": "Skin"} ],
  "children": [ {"name": "Skin", "position": [0, 1, 0]} ]
})";

// Ids 1 to 5 tell the probes apart in the log. Paths count from the root of this file even on a
// nested object, so Target on Level reads Gun/Nozzle in full. Fig2 and Off start inactive,
// UnderOff is held back by its parent, and the probe on Quiet is disabled. Colours names an asset
// that no file holds, so a test must register "warm" before loading this.
const char* kLevel = R"({
  "name": "Level", "position": [5, 0, 0], "rotation": [0, 90, 0],
  "components": [ {"type": "TestProbe", "Id": 1, "Target": "Gun/Nozzle", "Other": "Fig2",
                   "List": [".", "Fig1/Skin", null], "Spawn": "objects/Figure", "Colours": "warm",
                   "Size": [1, 2, 3], "Speed": 2.5} ],
  "children": [
    {"name": "Gun", "tag": "Player", "layer": "Floor", "position": [0, 2, 0],
     "children": [ {"name": "Nozzle", "position": [0, 0, 1], "scale": [2, 2, 2],
                    "components": [ {"type": "TestProbe", "Id": 2, "Target": "."} ]} ]},
    {"template": "objects/Figure", "name": "Fig1", "position": [1, 0, 4]},
    {"template": "objects/Figure", "name": "Fig2", "rotation": [0, 0, 0, 1], "active": false},
    {"name": "Off", "active": false, "components": [ {"type": "TestProbe", "Id": 3} ],
     "children": [ {"name": "UnderOff", "components": [ {"type": "TestProbe", "Id": 4} ]} ]},
    {"name": "Quiet", "components": [ {"type": "TestProbe", "Id": 5, "enabled": false} ]}
  ]
})";

TEST_F(TemplateTest, BuildsTreeWithReferencesAndNestedTemplates) {
  Library({{"objects/Figure.json", kFigure}, {"levels/Level.json", kLevel}});
  auto palette = std::make_shared<Palette>();
  // Has to come before Load: asset names are resolved while loading, and one that can't be found
  // fails there.
  lib_->Register<const Palette>("warm", palette);
  auto level = Load("levels/Level");
  ASSERT_TRUE(level);
  // A template goes by its path without .json. The "name" member in the file names the root object
  // instead.
  EXPECT_EQ(level->name(), "levels/Level");

  SceneObject* root = test::Must(Instantiate(*w, *level, nullptr));
  ASSERT_TRUE(root);
  Transform& rt = root->transform();
  ASSERT_EQ(rt.childCount(), 5);
  SceneObject& gun = rt.GetChild(0)->gameObject();
  SceneObject& nozzle = rt.Find("Gun/Nozzle")->gameObject();
  SceneObject& fig1 = rt.GetChild(1)->gameObject();
  SceneObject& fig2 = rt.GetChild(2)->gameObject();
  EXPECT_EQ(gun.tag, "Player");
  EXPECT_EQ(gun.layer, kFloor);
  EXPECT_EQ(nozzle.transform().localScale(), Vec3(2, 2, 2));

  // A copy keeps its template's tag, layer and children, with the overrides on top.
  EXPECT_EQ(fig1.name, "Fig1");
  EXPECT_EQ(fig1.tag, "Member");
  EXPECT_EQ(fig1.layer, kCrowd);
  EXPECT_EQ(fig1.transform().localPosition(), Vec3(1, 0, 4));
  EXPECT_FALSE(fig2.activeSelf());
  ASSERT_EQ(fig1.transform().childCount(), 1);

  auto* p = root->GetComponent<Probe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Id, 1);
  EXPECT_FLOAT_EQ(p->Speed, 2.5f);
  EXPECT_EQ(p->Size, Vec3(1, 2, 3));
  EXPECT_EQ(p->Target.get(), &nozzle);
  // Fig2 is inactive, yet its component is found: references don't depend on what is active.
  EXPECT_EQ(p->Other.get(), fig2.GetComponent<Probe>());
  // The null in the file keeps its place as an empty handle, which makes three entries and not
  // two.
  ASSERT_EQ(p->List.size(), 3u);
  EXPECT_EQ(p->List[0].get(), root);
  EXPECT_EQ(p->List[1].get(), &fig1.transform().GetChild(0)->gameObject());
  EXPECT_FALSE(p->List[2]);
  // Compares pointers: the field holds the library's cached template, not a copy of it.
  EXPECT_EQ(p->Spawn, Load("objects/Figure"));
  EXPECT_EQ(p->Colours, palette);
  EXPECT_EQ(nozzle.GetComponent<Probe>()->Target.get(), root);  // "." is the template's root

  // Each copy's own references resolve inside that copy.
  EXPECT_EQ(fig1.GetComponent<Probe>()->Target.get(), &fig1.transform().GetChild(0)->gameObject());
  EXPECT_EQ(fig2.GetComponent<Probe>()->Target.get(), &fig2.transform().GetChild(0)->gameObject());
  EXPECT_FALSE(rt.Find("Quiet")->gameObject().GetComponent<Probe>()->enabled());

  // Templates are cached: the second load is the same object.
  EXPECT_EQ(Load("levels/Level"), level);
}

TEST_F(TemplateTest, CreationHandlersRunInTemplateOrderForActiveObjectsBeforeReturn) {
  Library({{"objects/Figure.json", kFigure}, {"levels/Level.json", kLevel}});
  lib_->Register<const Palette>("warm", std::make_shared<Palette>());
  auto level = Load("levels/Level");
  ASSERT_TRUE(level);
  // This form takes no world and returns a bare pointer, which is null on failure with the error
  // in the log. The form that takes a world returns the error to its caller.
  SceneObject* root = Instantiate(*level, {}, {});
  ASSERT_TRUE(root);
  // Fields are set before any handler runs (the root already sees the nozzle); Fig2,
  // Off and the object under Off are inactive; the disabled component wakes without OnEnable.
  std::vector<std::string> expected = {"Awake 1 target=Nozzle", "OnEnable 1",  "Awake 2 target=Level", "OnEnable 2",
                                       "Awake 10 target=Skin",  "OnEnable 10", "Awake 5 target=-"};
  // The walk is depth first with parents before children: Level, Nozzle under Gun, Fig1, then
  // Quiet. Each probe gets both its Awake and its OnEnable before the next one gets either.
  EXPECT_EQ(g_events, expected);

  g_events.clear();
  // Waking was put off, not dropped. UnderOff is active in itself and was held back just by its
  // parent, so switching Off on wakes both, parent first.
  root->transform().Find("Off")->gameObject().SetActive(true);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Awake 3 target=-", "OnEnable 3", "Awake 4 target=-", "OnEnable 4"}));
}

TEST_F(TemplateTest, InnerBuildInsideAnOuterDeferralWakesAtTheOuterEnd) {
  Library({{"objects/Figure.json", kFigure}});
  auto fig = Load("objects/Figure");
  ASSERT_TRUE(fig);
  // With a deferral already open, the build below returns before any handler has run. Ending its
  // own part must not wake the new objects; that waits for EndDeferredAwake.
  w->BeginDeferredAwake();
  ASSERT_TRUE(Instantiate(*fig, {}, {}));
  EXPECT_TRUE(g_events.empty());
  w->EndDeferredAwake({});
  EXPECT_EQ(g_events, (std::vector<std::string>{"Awake 10 target=Skin", "OnEnable 10"}));
}

// A pose passed in is a world pose even when there is a parent, so the local values must be worked
// out from it. Without one, the template's own pose is taken as local to the parent.
TEST_F(TemplateTest, PoseReplacesTheRootsAndParentKeepsItAsWorldPose) {
  Library({{"objects/Figure.json", kFigure}});
  auto fig = Load("objects/Figure");
  ASSERT_TRUE(fig);
  SceneObject& holder = w->CreateObject("Holder");
  // The holder is moved, turned and scaled together, so that mixing up local and world values
  // would show in the numbers below.
  holder.transform().SetPosition({10, 0, 0});
  holder.transform().SetRotation(Quat::Euler({0, 90, 0}));
  holder.transform().SetLocalScale({2, 2, 2});

  Quat r = Quat::Euler({0, 45, 0});
  SceneObject* a = Instantiate(*fig, {1, 2, 3}, r, &holder.transform());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->transform().parent(), &holder.transform());
  Vec3 p = a->transform().position();
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is what comes to 1 on a match.
  EXPECT_NEAR(std::fabs(Dot(a->transform().rotation(), r)), 1, 1e-5);
  // The child's local offset (0, 1, 0) is carried by the root's world scale of 2.
  Vec3 skin = a->transform().GetChild(0)->position();
  // Height 2 of the root plus the offset 1 times scale 2 gives 4. The turn is about y and doesn't
  // change the height.
  EXPECT_NEAR(skin.y, 4, 1e-4);

  // Without a pose, the template's own pose counts under the parent.
  Library({{"objects/Moved.json", R"({"name": "Moved", "position": [0, 0, 1]})"}});
  auto moved = Load("objects/Moved");
  SceneObject* b = test::Must(Instantiate(*w, *moved, &holder.transform()));
  ASSERT_TRUE(b);
  Vec3 q = b->transform().position();  // (0, 0, 1) turned 90 degrees about y, doubled, plus the holder
  // Turning (0, 0, 1) gives (1, 0, 0), the scale makes it (2, 0, 0), and the holder's 10 brings x
  // to 12.
  EXPECT_NEAR(q.x, 12, 1e-4);
  EXPECT_NEAR(q.z, 0, 1e-4);
}

struct ErrorCase {
  const char* label;
  std::map<std::string, std::string> files;
  // False where the file loads and the error comes from the build instead. The test checks this
  // both ways, so moving a check from one stage to the other fails here.
  bool failsAtLoad;
  // Each part has to occur somewhere in the message. Text between or after the parts is left open,
  // as with the limits that follow "must be from".
  std::vector<std::string> mustName;  // file, object path, component.field, what
};

// An override is written in the scene that holds the copy, so its paths start at that scene's
// root: Rig/Cam lies outside Figure, and it replaces the Skin that Figure names for itself.
TEST_F(TemplateTest, CopyOverridesReachOutsideTheCopyAndWinOverItsOwnValues) {
  Library({{"objects/Figure.json", kFigure}, {"t/Scene.json", R"({"name": "Scene", "children": [
              {"name": "Rig", "children": [{"name": "Cam"}]},
              {"template": "objects/Figure", "name": "Runner",
               "overrides": [{"type": "TestProbe", "Target": "Rig/Cam", "Speed": 4}]}]})"}});
  SceneObject* root = test::Must(Instantiate(*w, *Load("t/Scene"), nullptr));
  ASSERT_TRUE(root);
  auto* probe = root->transform().Find("Runner")->gameObject().GetComponent<Probe>();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Target.get(), &root->transform().Find("Rig/Cam")->gameObject());
  EXPECT_EQ(probe->Speed, 4);
  EXPECT_EQ(probe->Id, 10) << "fields the override leaves alone keep the copy's values";
  // Creation handlers see the overridden values.
  EXPECT_EQ(g_events.front(), "Awake 10 target=Cam");
}

// Each case tries to load t/Bad, so its faulty file must have that name. A message gives the file,
// the object's path, the component and field, then the fault. An object without a name is shown by
// its index, as in Bad/children[1].
TEST_F(TemplateTest, ErrorsNameFilePathComponentAndFieldAndLeaveNothingBuilt) {
  const std::string fig = kFigure;
  // A path that leads to no object is found at load, unless it follows a good entry in a list; a
  // target that lacks the wanted component is found when built. In the cycle case t/Bad leads to
  // t/A, t/B and back to t/Bad, which has to be reported rather than followed without end.
  std::vector<ErrorCase> cases = {
      {"wrong type",
       {{"t/Bad.json", R"({"name": "Bad", "children": [{"name": "Road", "children": [
           {"name": "Piece3", "components": [{"type": "TestProbe", "Size": "big"}]}]}]})"}},
       true,
       {"t/Bad.json: Bad/Road/Piece3: TestProbe.Size: expected [x, y, z], found a string"}},
      {"unknown field",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestProbe", "Sped": 1}]})"}},
       true,
       {"t/Bad.json: Bad: TestProbe.Sped: unknown member"}},
      {"unknown component",
       {{"t/Bad.json", R"({"name": "Bad", "children": [{"name": "A", "components": [{"type": "Nope"}]}]})"}},
       true,
       {"t/Bad.json: Bad/A: components[0].type: bad value \"Nope\": unknown component type"}},
      {"component without type",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"Id": 1}]})"}},
       true,
       {"t/Bad.json: Bad: components[0].type: missing"}},
      {"unknown key",
       {{"t/Bad.json", R"({"name": "Bad", "colour": 1})"}},
       true,
       {"t/Bad.json: Bad: colour: unknown member"}},
      {"unknown layer",
       {{"t/Bad.json", R"({"name": "Bad", "children": [{"name": "A", "layer": "Lava"}]})"}},
       true,
       {"t/Bad.json: Bad/A: layer: bad value \"Lava\": unknown layer"}},
      {"unknown tag",
       {{"t/Bad.json", R"({"name": "Bad", "tag": "Boss"})"}},
       true,
       {"t/Bad.json: Bad: tag: bad value \"Boss\": unknown tag"}},
      {"bad rotation",
       {{"t/Bad.json", R"({"name": "Bad", "rotation": [0, 1]})"}},
       true,
       {"t/Bad.json: Bad: rotation: expected [x, y, z] degrees or [x, y, z, w]"}},
      {"missing name",
       {{"t/Bad.json", R"({"name": "Bad", "children": [{"name": "A"}, {"position": [0, 0, 0]}]})"}},
       true,
       {"t/Bad.json: Bad/children[1]: name: missing"}},
      {"integer out of range",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestProbe", "Id": 9999999999}]})"}},
       true,
       {"t/Bad.json: Bad: TestProbe.Id: bad value 9999999999: must be from"}},
      {"dangling reference",
       {{"t/Bad.json", R"({"name": "Bad", "children": [{"name": "A", "components": [
           {"type": "TestProbe", "Target": "Gun/Nozle"}]}, {"name": "Gun", "children": [{"name": "Nozzle"}]}]})"}},
       true,
       {"t/Bad.json: Bad/A: TestProbe.Target: no object at path \"Gun/Nozle\""}},
      {"dangling reference in a list",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestProbe", "List": [".", "Gone"]}]})"}},
       false,  // entries after one that resolves are checked when built
       {"t/Bad.json: Bad: TestProbe.List: [1]: no object at path \"Gone\""}},
      {"ambiguous reference",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestProbe", "Target": "P"}],
           "children": [{"name": "P"}, {"name": "P"}]})"}},
       true,
       {"t/Bad.json: Bad: TestProbe.Target:", "ambiguous: children 0 and 1 of \"Bad\" are both named \"P\""}},
      {"reference to an object without the component",
       {{"t/Bad.json", R"({"name": "Bad", "children": [
           {"name": "A", "components": [{"type": "TestPlain"}]},
           {"name": "B", "components": [{"type": "TestProbe", "Other": "A"}]}]})"}},
       false,
       {"t/Bad.json: Bad/B: TestProbe.Other: object \"A\" has no such component"}},
      {"missing asset",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestProbe", "Colours": "cold"}]})"}},
       true,
       {"t/Bad.json: Bad: TestProbe.Colours: no palette named \"cold\""}},
      {"missing template field",
       {{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestProbe", "Spawn": "t/Gone"}]})"}},
       true,
       {"t/Bad.json: Bad: TestProbe.Spawn: no template \"t/Gone\""}},
      {"missing nested template",
       {{"t/Bad.json", R"({"name": "Bad", "children": [{"template": "objects/Nope", "name": "X"}]})"}},
       true,
       {"t/Bad.json: Bad/X: template: no template \"objects/Nope\""}},
      {"error inside a nested template",
       {{"objects/Inner.json", R"({"name": "Inner", "children": [{"name": "C", "components": [
           {"type": "TestProbe", "Speed": true}]}]})"},
        {"t/Bad.json", R"({"name": "Bad", "children": [{"template": "objects/Inner"}]})"}},
       true,
       {"t/Bad.json: Bad/children[0]: template: objects/Inner.json: Inner/C: TestProbe.Speed: expected a number"}},
      {"reference error inside a copy",
       {{"objects/Inner.json", R"({"name": "Inner", "components": [{"type": "TestProbe", "Other": "C"}],
           "children": [{"name": "C"}]})"},
        {"t/Bad.json", R"({"name": "Bad", "children": [{"template": "objects/Inner", "name": "In1"}]})"}},
       false,
       {"objects/Inner.json: Inner: TestProbe.Other: object \"C\" has no such component", "t/Bad.json: Bad/In1"}},
      {"changing components of a copy",
       {{"objects/Figure.json", fig},
        {"t/Bad.json", R"({"name": "Bad", "children": [{"template": "objects/Figure", "components": []}]})"}},
       true,
       {"t/Bad.json: Bad/Figure: components: can't be changed on a copy of \"objects/Figure\""}},
      {"override of a component the copy's root lacks",
       {{"objects/Figure.json", fig},
        {"t/Bad.json",
         R"({"name": "Bad", "children": [{"template": "objects/Figure", "overrides": [{"type": "TestPlain"}]}]})"}},
       true,
       {"t/Bad.json: Bad/Figure: overrides: the root of \"objects/Figure\" has no TestPlain"}},
      {"override naming a path outside the holding template",
       {{"objects/Figure.json", fig}, {"t/Bad.json", R"({"name": "Bad", "children": [{"template": "objects/Figure",
           "overrides": [{"type": "TestProbe", "Target": "Nowhere"}]}]})"}},
       true,
       {"t/Bad.json: Bad/Figure: TestProbe.Target: no object at path \"Nowhere\""}},
      {"template cycle",
       {{"t/A.json", R"({"name": "A", "children": [{"template": "t/B"}]})"},
        {"t/B.json", R"({"name": "B", "children": [{"template": "t/Bad"}]})"},
        {"t/Bad.json", R"({"name": "Bad", "children": [{"name": "Deep", "children": [{"template": "t/A"}]}]})"}},
       true,
       {"t/Bad.json: Bad/Deep/children[0]: template:", "template cycle: t/Bad -> t/A -> t/B -> t/Bad"}},
      {"malformed JSON",
       {{"t/Bad.json", "{\"name\": \"Bad\",\n  \"children\": [}"}},
       true,
       {"t/Bad.json: malformed JSON at line 2"}},
      {"not an object",
       {{"t/Bad.json", "[1, 2]"}},
       true,
       {"t/Bad.json: (root): expected an object, found a list of 2"}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    g_events.clear();
    Library(c.files);
    // All cases share one world, so the count is taken anew for each. A failed build has to bring
    // it back to this number.
    size_t before = w->AllObjects().size();
    auto t = lib_->LoadTemplate("t/Bad");
    std::string err;
    if (t) {
      EXPECT_FALSE(c.failsAtLoad) << "loaded although it should not";
      // The first star opens the result and the second the shared pointer inside it.
      err = test::ErrorOf(Instantiate(*w, **t, {}, {}, nullptr));
    } else {
      err = t.error().message;
      EXPECT_TRUE(c.failsAtLoad) << err;
    }
    for (const auto& part : c.mustName) EXPECT_NE(err.find(part), std::string::npos) << err;
    EXPECT_EQ(w->AllObjects().size(), before);
    // No handler may run for a tree that is given up, since game code would have seen objects that
    // are then gone.
    EXPECT_TRUE(g_events.empty());
  }
}

TEST_F(TemplateTest, AssetsOfOtherKindsComeFromALoaderOnceAndStayCached) {
  Library({{"t/A.json", R"({"name": "A", "components": [{"type": "TestProbe", "Colours": "dyn"}]})"},
           {"t/B.json", R"({"name": "B", "components": [{"type": "TestProbe", "Colours": "dyn"}]})"}});
  int made = 0;
  // The loader is asked when a name isn't held yet. Both templates want "dyn": loading the first
  // calls it, the second gets the kept palette, so made stops at 1.
  lib_->SetLoader<const Palette>(
      [&made](AssetLibrary&, std::string_view name) -> Result<std::shared_ptr<const Palette>> {
        // When the asset is asked for directly, this text reaches the caller as it is, with no
        // file or field put in front.
        if (name != "dyn") return Error{"only dyn"};
        ++made;
        auto p = std::make_shared<Palette>();
        p->colours = 7;
        // Filled while it can still be changed, then handed out as const because everyone who
        // names it shares the one object.
        return std::shared_ptr<const Palette>(p);
      });
  auto a = Load("t/A");
  auto b = Load("t/B");
  ASSERT_TRUE(a && b);
  SceneObject* oa = Instantiate(*a, {}, {});
  SceneObject* ob = Instantiate(*b, {}, {});
  ASSERT_TRUE(oa && ob);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(oa->GetComponent<Probe>()->Colours, ob->GetComponent<Probe>()->Colours);
  EXPECT_EQ(lib_->Find<const Palette>("dyn")->colours, 7);
  EXPECT_EQ(test::ErrorOf(lib_->Load<const Palette>("other")), "only dyn");
}

// A nested child is built in place, so naming its own file there would never end. A field just
// holds the template, so it may name the file it stands in and gets the very object that Load
// returns.
TEST_F(TemplateTest, SelfReferenceThroughAFieldIsNoCycle) {
  Library({{"objects/Spawner.json", R"({"name": "Spawner", "components": [{"type": "TestProbe",
                                        "Spawn": "objects/Spawner"}]})"}});
  auto t = Load("objects/Spawner");
  ASSERT_TRUE(t);
  SceneObject* o = Instantiate(*t, {}, {});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->GetComponent<Probe>()->Spawn, t);
}

// The failed build has to clear away its own objects at once, but not by running the world's whole
// queue of destructions: Doomed was queued earlier and is due only at the end of the frame.
TEST_F(TemplateTest, FailedBuildMidFrameLeavesOtherPendingDestructionsForTheEndOfFrame) {
  // Loads fine, fails when built: the root carries no TestProbe.
  Library({{"t/Bad.json", R"({"name": "Bad", "components": [{"type": "TestPlain"}],
                              "children": [{"name": "A", "components": [{"type": "TestProbe", "Other": "."}]}]})"}});
  auto t = Load("t/Bad");
  ASSERT_TRUE(t);
  SceneObject& doomed = w->CreateObject("Doomed");
  doomed.AddComponent<Plain>();
  // The handle turns false when its object is gone, so the test can follow Doomed without touching
  // the object itself.
  ObjectHandle h(&doomed);
  w->Destroy(doomed);
  size_t lines = w->log.lines.size();
  EXPECT_EQ(Instantiate(*t, {}, {}), nullptr);
  // One failure gives exactly one line, so the same error isn't logged at several levels.
  ASSERT_EQ(w->log.lines.size(), lines + 1);
  EXPECT_NE(w->log.lines.back().text.find("t/Bad.json: Bad/A: TestProbe.Other"), std::string::npos);
  EXPECT_TRUE(h);  // still there until the end of the frame
  // The one object left is Doomed; nothing of Bad remains.
  EXPECT_EQ(w->AllObjects().size(), 1u);
  // Runs the frame to its end, where the queued destruction takes place.
  w.Step();
  EXPECT_FALSE(h);
}

TEST_F(TemplateTest, GameCodeInstantiateLogsErrorsAndRefusesNull) {
  Library({{"t/Bad.json", R"({"name": "Bad", "children": [{"name": "A", "components": [{"type": "TestProbe"}]},
                                {"name": "B", "components": [{"type": "TestProbe", "Other": "A/X"}]}]})"}});
  // A exists but has no child X. The message quotes the whole path as written, not just the part
  // that was missing.
  std::string err = test::ErrorOf(lib_->LoadTemplate("t/Bad"));
  EXPECT_NE(err.find("t/Bad.json: Bad/B: TestProbe.Other: no object at path \"A/X\""), std::string::npos) << err;

  size_t lines = w->log.lines.size();
  // A template field that was never set can be passed as it is: the call gives null and one error
  // line.
  EXPECT_EQ(Instantiate(std::shared_ptr<const Template>{}, {}, {}), nullptr);
  ASSERT_EQ(w->log.lines.size(), lines + 1);
  EXPECT_EQ(w->log.lines.back().level, LogLevel::Error);
}

TEST(AssetSource, RefusesPathsThatLeaveTheRoot) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("hue_assets_" + std::to_string(::getpid()));
  fs::create_directories(dir / "root" / "scenes");
  // The unnamed stream closes at the end of the statement, so the bytes are written out before the
  // folder is read.
  std::ofstream(dir / "root" / "scenes" / "demo.json") << "{}";
  // This file really exists one level above the root, so a refusal can be told apart from a file
  // that just isn't found.
  std::ofstream(dir / "secret.json") << "secret";
  AssetSource folder = AssetSource::Folder((dir / "root").string());

  EXPECT_EQ(test::Must(folder.Read("scenes/demo.json")), "{}");
  // Paths are judged by their form and not by where they lead: ./scenes/demo.json and
  // scenes//demo.json would reach the file inside the root and are still refused.
  for (const char* bad : {"../secret.json", "scenes/../../secret.json", "/etc/passwd", "./scenes/demo.json",
                          "scenes//demo.json", "scenes\\demo.json", "C:/x.json", "", "scenes/.."}) {
    SCOPED_TRACE(bad);
    std::string err = test::ErrorOf(folder.Read(bad));
    // The word matters, because a well-formed path with nothing behind it gives "no asset file"
    // instead.
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    // Exists has no way to report an error, so a refused path counts as absent.
    EXPECT_FALSE(folder.Exists(bad));
  }
  EXPECT_NE(test::ErrorOf(folder.Read("scenes/none.json")).find("no asset file"), std::string::npos);

  const unsigned char bytes[] = {'h', 'i'};
  // The row ../x is really in the table, which shows that the path rule holds for embedded files
  // too and that being listed doesn't get round it.
  EmbeddedFile table[] = {{"a/b.txt", bytes, 2}, {"../x", bytes, 2}, {nullptr, nullptr, 0}};
  AssetSource embedded = AssetSource::Embedded(table);
  EXPECT_EQ(test::Must(embedded.Read("a/b.txt")), "hi");
  EXPECT_FALSE(embedded.Read("../x"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hue
