/*
 * Checks what building a level leaves in the scene, and which level sets are refused when they
 * load. The first group builds a scene with the shared fixture and rebuilds it through Restart,
 * where true moves on to the next level and false replays the current one. Replaced objects stay
 * until the frame ends, so some checks run before w.Step() and others after it. The second group
 * writes small template files to a temporary folder and examines the load error, and the last test
 * instantiates the embedded levels one by one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "LevelFixture.h"
#include "flow/LevelInfo.h"
#include "objects/Castle.h"
#include "painting/Paintable.h"
#include "platform/AssetLoaders.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/core/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameLayers.h"
#include "testing/Results.h"

namespace hue {
namespace {

using test::LevelFixture;
using test::TestWorld;

class LevelGenerationTest : public LevelFixture {
 protected:
  // Gives the first n of four fixed pieces as a JSON list, so n must lie between 0 and 4. The
  // expected types, values and labels in the tests below follow the same order.
  static std::string Slots(int n) {
    const char* pieces[] = {R"({"Type": "Multiply", "Value": 2})", R"({"Type": "Divide", "Value": 3})",
                            R"({"Type": "Add", "Value": 10})", R"({"Type": "Substract", "Value": 5})"};
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(pieces[i]);
    return s + "]";
  }
};

TEST_F(LevelGenerationTest, PiecesFormARowCentredOnTheirParent) {
  // Neighbours are 0.567 apart and the row is centred, so piece i of n sits at (i - (n - 1) / 2) *
  // 0.567. For n = 4 and i = 0 that is -1.5 * 0.567 = -0.8505.
  const std::vector<std::vector<float>> expected = {
      {0}, {-0.2835f, 0.2835f}, {-0.567f, 0, 0.567f}, {-0.8505f, -0.2835f, 0.2835f, 0.8505f}};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // Each row length gets a world of its own, so no piece of the previous row is left under the
    // parent.
    w.Reset();
    // Two pool levels are supplied although only the static one is built, as a level set needs at
    // least two.
    BuildWith({{1, 0, 0, 1}}, {Level("One", Slots(n))}, {Level("P0"), Level("P1")});
    std::vector<PipePart*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Vec3 p = pieces[static_cast<size_t>(i)]->transform().localPosition();
      EXPECT_NEAR(p.x, expected[static_cast<size_t>(n - 1)][static_cast<size_t>(i)], 1e-5f);
      EXPECT_FLOAT_EQ(p.y, 0);
      EXPECT_FLOAT_EQ(p.z, 0);
    }
  }
}

TEST_F(LevelGenerationTest, PiecesCarryTheirSlotBeforeTheirFirstFrame) {
  BuildWith({{1, 0, 0, 1}}, {Level("Four", Slots(4))}, {Level("P0"), Level("P1")});
  std::vector<PipePart*> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 4u);
  const MultiplierType types[] = {MultiplierType::Multiply, MultiplierType::Divide, MultiplierType::Add,
                                  MultiplierType::Substract};
  const int values[] = {2, 3, 10, 5};
  // Compared before any frame has run: a piece works out its label from Type and Value in its
  // first frame, so both have to be in place by then.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pieces[i]->Type, types[i]);
    EXPECT_EQ(pieces[i]->Value, values[i]);
  }
  w.Step();  // the first frame labels each piece from what it was given
  const char* labels[] = {"x2", "/3", "+10", "-5"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pieces[i]->gameObject().GetComponentInChildren<Text>()->text, labels[i]);
}

// The old level and its pieces stay until the frame ends; the new pieces come from the
// new level's own slots.
TEST_F(LevelGenerationTest, ARebuildReplacesTheLevelAndItsPieces) {
  // Going from four pieces to one makes leftovers or reused slots show up in both the count and
  // the position.
  BuildWith({{1, 0, 0, 1}}, {Level("Four", Slots(4)), Level("One", Slots(1))}, {Level("P0"), Level("P1")});
  SceneObject* old = lm->currentLevel();
  lm->Restart(true);
  EXPECT_TRUE(old->destroying());
  EXPECT_EQ(Built(), "One");
  std::vector<PipePart*> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(pieces[0]->transform().localPosition().x, 0, 1e-6f);
  w.Step();
  // Counts the children directly, old ones included, which is why it can only be 1 after the step.
  EXPECT_EQ(slots->transform().childCount(), 1);
  EXPECT_EQ(lm->currentLevel()->name, "One");
  EXPECT_EQ(combiner->CurrentOutput, 1);
}

TEST_F(LevelGenerationTest, EveryBuildHandsTheCastleSlotToTheNewLevelsCastle) {
  // The pool levels get a castle as well as the static ones, so whichever level is chosen has one
  // to find.
  auto withCastle = [&](const std::string& name) {
    return Parse(R"({"name": ")" + name +
                 R"(", "components": [{"type": "LevelInfo", "Slots": [{"Type": "Add", "Value": 1}]}],
                    "children": [{"name": "Castle", "components": [{"type": "Castle"}]}]})");
  };
  BuildWith({{1, 0, 0, 1}}, {withCastle("S0"), withCastle("S1")}, {withCastle("P0"), withCastle("P1")});
  auto levelCastle = [&] { return lm->currentLevel()->GetComponentInChildren<Castle>(true); };
  Castle* first = Castle::Instance.get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, levelCastle());

  // The old castle is still in the scene until the frame ends; the new one takes the slot all the same.
  lm->Restart(true);
  EXPECT_TRUE(first->gameObject().destroying());
  Castle* next = levelCastle();
  EXPECT_EQ(Castle::Instance.get(), next);
  EXPECT_FALSE(next->gameObject().destroying());
  w.Step();
  EXPECT_EQ(Castle::Instance.get(), next);

  lm->Restart(false);  // a replay builds a fresh castle too
  EXPECT_EQ(Castle::Instance.get(), levelCastle());
  // The previous castle is still in the scene until the frame ends, so the new one cannot have
  // been given its address and the comparison of pointers is sound.
  EXPECT_NE(Castle::Instance.get(), next);
}

TEST_F(LevelGenerationTest, RoadPiecesAreTiledToTheirLength) {
  // Tiling needs both the tag "Ground" and a name containing "road" in any letter case. Grass has
  // only the tag and RoadSign only the name, so both must stay untouched.
  TemplateRef level = Parse(R"({"name": "Roads", "components": [{"type": "LevelInfo"}], "children": [
      {"name": "Road", "tag": "Ground", "scale": [2, 1, 40], "components": [{"type": "MeshRenderer"}]},
      {"name": "BigROAD_end", "tag": "Ground", "scale": [1, 1, 5], "components": [{"type": "MeshRenderer"}]},
      {"name": "Grass", "tag": "Ground", "scale": [1, 1, 8], "components": [{"type": "MeshRenderer"}]},
      {"name": "RoadSign", "scale": [1, 1, 8], "components": [{"type": "MeshRenderer"}]}]})");
  BuildWith({{1, 0, 0, 1}}, {level}, {Level("P0"), Level("P1")});
  Transform& root = lm->currentLevel()->transform();
  // Fetches the renderer's overrides for a child by its index, in the order in which the children
  // are listed in the template.
  auto block = [&](int child) {
    PropertyBlock b;
    root.GetChild(child)->gameObject().GetComponent<MeshRenderer>()->GetPropertyBlock(b);
    return b;
  };
  PropertyBlock road = block(0);
  // The main tiling is the z scale divided by 2 and the splash tiling the z scale divided by 10:
  // 40 gives 20 and 4, and the piece of length 5 gives 2.5 and 0.5. The x scale of 2 has no
  // influence.
  EXPECT_EQ(road.GetVector("_MainTexTiling"), (Vec4{20, 1, 0, 0}));
  EXPECT_EQ(road.GetVector("_SplashTiling"), (Vec4{4, 1, 0, 0}));
  PropertyBlock end = block(1);
  EXPECT_EQ(end.GetVector("_MainTexTiling"), (Vec4{2.5f, 1, 0, 0}));
  EXPECT_EQ(end.GetVector("_SplashTiling"), (Vec4{0.5f, 1, 0, 0}));
  EXPECT_FALSE(block(2).HasProperty("_MainTexTiling"));
  EXPECT_FALSE(block(3).HasProperty("_MainTexTiling"));
}

TEST_F(LevelGenerationTest, TilingKeepsOverridesTheRoadAlreadyCarries) {
  Build();
  MeshRenderer* r = lm->currentLevel()->transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>();
  PropertyBlock b;
  // Read first and then extended, so that writing the block back adds the tint to the tiling
  // already there.
  r->GetPropertyBlock(b);
  b.SetColor("_Tint", {0, 1, 0, 1});
  r->SetPropertyBlock(b);
  lm->Restart(false);  // the old road is still there this frame and is tiled again
  // The pointer still refers to the old road, which is valid because no frame has ended since the
  // restart.
  r->GetPropertyBlock(b);
  EXPECT_EQ(b.GetColor("_Tint"), (Color{0, 1, 0, 1}));
  EXPECT_EQ(b.GetVector("_MainTexTiling"), (Vec4{20, 1, 0, 0}));
}

TEST_F(LevelGenerationTest, LabelsShowTheNewLevelNumber) {
  GameData d;
  d.LevelIdx = 7;
  d.CoinCount = 250;
  // Stored before the build because the controller reads the record as it starts; the restart then
  // moves on from level 7 to 8.
  StoreRecord(d);
  Build();
  EXPECT_EQ(levelLabel->text, "Level 7");
  lm->Restart(true);
  EXPECT_EQ(levelLabel->text, "Level 8");
  EXPECT_EQ(coinLabel->text, "250");
}

TEST_F(LevelGenerationTest, ABuildPutsTheRunnerBackAndHidesEveryMenu) {
  Build();
  // The lines up to the restart move the state away from what a build should leave, so the checks
  // after it cannot pass merely because nothing was touched.
  lm->StartGame();
  lm->ShowMenu(winMenu);
  lm->LevelEnded = true;
  lm->SetLevelProgress(1);
  player->transform().SetPosition({0, 0, 80});
  spraySound->mute = false;
  spraySound->volume = 1;
  lm->Restart(false);
  EXPECT_EQ(player->transform().position(), Vec3::Zero());
  EXPECT_FLOAT_EQ(player->SprayPower, 1);
  EXPECT_FALSE(lm->ReadyToPlay);
  EXPECT_FALSE(lm->LevelEnded);
  EXPECT_FLOAT_EQ(progress->fillAmount, 0);
  // Includes the main menu: a replay goes straight to the level, with no menu left open.
  for (SceneObject* m : {mainMenu, inGameMenu, winMenu, gameOverMenu}) EXPECT_FALSE(m->activeSelf());
  EXPECT_TRUE(combiner->gameObject().activeSelf());
  EXPECT_TRUE(spraySound->mute);
  EXPECT_FLOAT_EQ(spraySound->volume, 0);
}

// Level sets that break what the level choice and the puzzle rely on are refused when
// their files load, naming the file and the field.
class LevelContentTest : public ::testing::Test {
 protected:
  LevelContentTest() {
    RegisterGameTypes();
    // The clock reading in the name keeps runs from sharing a folder, so files left by one cannot
    // affect another.
    root = std::filesystem::temp_directory_path() /
           ("hue_level_content_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // A and B are valid, and A shows that an empty slot list is accepted. The remaining files are
    // each broken in a way that a case below names.
    Write("levels/A", Level("A", "[]"));
    Write("levels/B", Level("B", R"([{"Type": "Add", "Value": 3}])"));
    Write("levels/Div0", Level("Div0", R"([{"Type": "Multiply", "Value": 2}, {"Type": "Divide", "Value": 0}])"));
    Write("levels/DivNoValue", Level("DivNoValue", R"([{"Type": "Divide"}])"));
    // Has neither a LevelInfo nor a castle; the case that uses it expects the message about the
    // missing LevelInfo.
    Write("levels/NoInfo", R"({"name": "NoInfo", "children": [{"name": "Road", "tag": "Ground"}]})");
    Write("levels/NoCastle", R"({"name": "NoCastle", "components": [{"type": "LevelInfo"}]})");
    Write("levels/TwoInfos", R"({"name": "TwoInfos", "components": [{"type": "LevelInfo"}],
                                 "children": [{"name": "Extra", "components": [{"type": "LevelInfo"}]}]})");
  }
  ~LevelContentTest() override { std::filesystem::remove_all(root); }

  // Adds a castle to each level it makes, because a level without one is refused and would hide
  // the fault a test is after.
  static std::string Level(const std::string& name, const std::string& slots) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "LevelInfo", "Slots": )" + slots +
           R"(}], "children": [{"name": "Castle", "components": [{"type": "Castle"}]}]})";
  }
  // The name is a path without its extension, so "levels/A" becomes levels/A.json under root. The
  // stream is a temporary that closes at the end of its statement, which puts the text on disk
  // before anything loads it.
  void Write(const std::string& name, const std::string& text) {
    std::filesystem::path p = root / (name + ".json");
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // The controller's fields as JSON members, in a scene file.
  void Scene(const std::string& fields) {
    // The fields follow a comma, so they must be at least one complete JSON member. Each call
    // overwrites the same file.
    Write("scenes/Test",
          R"({"name": "Scene", "children": [{"name": "Levels", "components": [{"type": "LevelManager", )" + fields +
              "}]}]}");
  }
  // Returns an empty string on success and the error message otherwise. The library is created
  // anew for each call, so a scene file rewritten between two cases is read afresh.
  std::string Load(const std::string& name) {
    AssetLibrary lib(AssetSource::Folder(root.string()));
    auto t = lib.LoadTemplate(name);
    return t ? std::string() : t.error().message;
  }

  std::filesystem::path root;
};

TEST_F(LevelContentTest, AValidLevelSetLoads) {
  // Level B is listed both as a static level and in the pool, which is allowed.
  Scene(R"("SprayColors": ["#FF0000"], "StaticLevels": ["levels/B"], "RepeatableLevels": ["levels/A", "levels/B"])");
  EXPECT_EQ(Load("scenes/Test"), "");
}

TEST_F(LevelContentTest, BrokenLevelSetsAreRefusedNamingFileAndField) {
  struct Case {
    const char* what;
    std::string fields;
    // Pieces of text that must each occur in the message, in any order.
    std::vector<std::string> mentions;
  };
  // A valid pool, added where the fault lies elsewhere, so that the refusal can only come from the
  // field a case is about.
  const std::string pool = R"("RepeatableLevels": ["levels/A", "levels/B"])";
  // Positions in the messages count from zero: Div0 has its Divide as the second slot and is
  // reported as [1], while the only slot of DivNoValue is [0].
  const std::vector<Case> cases = {
      {"no colour", R"("SprayColors": [], )" + pool, {"scenes/Test.json", "LevelManager.SprayColors", "at least one"}},
      {"pool of one",
       R"("SprayColors": ["#FF0000"], "RepeatableLevels": ["levels/A"])",
       {"scenes/Test.json", "LevelManager.RepeatableLevels", "at least 2", "found 1"}},
      {"empty pool", R"("SprayColors": ["#FF0000"], "RepeatableLevels": [])", {"LevelManager.RepeatableLevels"}},
      {"divide by zero in the pool",
       R"("SprayColors": ["#FF0000"], "RepeatableLevels": ["levels/A", "levels/Div0"])",
       {"scenes/Test.json", "levels/Div0.json", "LevelInfo.Slots", "[1]", "Divide"}},
      {"divide with no value",
       R"("SprayColors": ["#FF0000"], "StaticLevels": ["levels/DivNoValue"], )" + pool,
       {"levels/DivNoValue.json", "LevelInfo.Slots", "[0]"}},
      {"level without its info",
       R"("SprayColors": ["#FF0000"], "StaticLevels": ["levels/B", "levels/NoInfo"], )" + pool,
       {"LevelManager.StaticLevels", "[1]", "NoInfo", "exactly one LevelInfo, found 0"}},
      {"a hole in the list",
       R"("SprayColors": ["#FF0000"], "RepeatableLevels": ["levels/A", null, "levels/B"])",
       {"LevelManager.RepeatableLevels", "[1]", "null"}},
      {"level without a castle",
       R"("SprayColors": ["#FF0000"], "StaticLevels": ["levels/NoCastle"], )" + pool,
       {"LevelManager.StaticLevels", "[0]", "levels/NoCastle.json", "no Castle"}},
      {"level with two infos",
       R"("SprayColors": ["#FF0000"], "DebugLevel": "levels/TwoInfos", )" + pool,
       {"LevelManager.DebugLevel", "found 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene(c.fields);
    std::string err = Load("scenes/Test");
    ASSERT_FALSE(err.empty());
    for (const std::string& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << err;
  }
}

TEST_F(LevelContentTest, ALevelFileWithADivideByZeroIsRefusedOnItsOwn) {
  // Loaded without any controller, so the refusal has to come from checking the level's own fields
  // and not from the list that mentions it.
  std::string err = Load("levels/Div0");
  EXPECT_NE(err.find("levels/Div0.json"), std::string::npos) << err;
  EXPECT_NE(err.find("LevelInfo.Slots: [1]"), std::string::npos) << err;
  EXPECT_EQ(Load("levels/B"), "");
}

// The game's own level set: three static levels and a pool of three, each a road of
// paintable pieces over water with a finish line, and a puzzle that is a real choice.
TEST(GameLevelsTest, TheShippedLevelSetLoadsAndHasWhatALevelNeeds) {
  RegisterGameTypes();
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  InstallAssetLoaders(lib);
  // Parsing a controller that lists the levels puts the whole set through the same checks as a
  // scene file. The single colour is there because the palette may not be empty.
  auto scene = std::make_shared<Template>("scenes/LevelSetCheck");
  Status parsed = scene->Parse(Json::parse(R"({"name": "Check", "components": [{"type": "LevelManager",
      "SprayColors": ["#E53935"],
      "StaticLevels": ["levels/Static1", "levels/Static2", "levels/Static3"],
      "RepeatableLevels": ["levels/Repeat1", "levels/Repeat2", "levels/Repeat3"]}]})"),
                               lib);
  ASSERT_TRUE(parsed) << parsed.error().message;
  for (const char* name :
       {"levels/Static1", "levels/Static2", "levels/Static3", "levels/Repeat1", "levels/Repeat2", "levels/Repeat3"}) {
    SCOPED_TRACE(name);
    auto t = test::Must(lib.LoadTemplate(name));
    ASSERT_TRUE(t);
    // A world per level, so that the searches by tag and by name further down find objects of this
    // level only.
    TestWorld w;
    w->assets = &lib;
    SceneObject* level = test::Must(Instantiate(*w, *t, nullptr));
    ASSERT_TRUE(level);
    const LevelInfo* info = level->GetComponentInChildren<LevelInfo>(true);
    ASSERT_TRUE(info);
    EXPECT_GE(info->Slots.size(), 3u);
    EXPECT_LE(info->Slots.size(), 4u);
    std::set<MultiplierType> kinds;
    for (const MultiplierSlot& s : info->Slots) kinds.insert(s.Type);
    // Two of the four types used in these tests grow the value, Multiply and Add, and two shrink
    // it, Divide and Substract. Three different ones therefore always include at least one of
    // each.
    EXPECT_GE(kinds.size(), 3u);  // growing and shrinking pieces both on offer

    // Starts far below any real position, so the first road piece replaces both values; a level
    // with no road is caught by the count.
    float roadTop = -1e9f, roadEnd = -1e9f;
    int roads = 0;
    for (SceneObject* o : w->FindObjectsWithTag("Ground")) {
      // Tiling picks out ground pieces by name, so a piece tagged as ground but named otherwise
      // would be left without it.
      EXPECT_NE(o->name.find("Road"), std::string::npos) << o->name;
      EXPECT_EQ(o->layer, GameLayers::kGrounds);
      EXPECT_TRUE(o->GetComponent<Paintable>()) << o->name;
      EXPECT_TRUE(o->GetComponent<MeshRenderer>()) << o->name;
      Vec3 p = o->transform().position(), s = o->transform().localScale();
      // Position plus half the scale is the upper face of a piece of unit size centred on its
      // position: a height of 1 centred at -0.5 gives a top at 0.
      roadTop = std::max(roadTop, p.y + s.y / 2);
      roadEnd = std::max(roadEnd, p.z + s.z / 2);
      ++roads;
    }
    EXPECT_GE(roads, 1);
    EXPECT_NEAR(roadTop, 0, 1e-4f);  // the runner starts on the road at the origin
    SceneObject* finish = w->FindWithTag("FinishLine");
    ASSERT_TRUE(finish);
    // The line has to come before the road ends, so that the runner reaches it while there is
    // still road ahead.
    EXPECT_LT(finish->transform().position().z, roadEnd);
    SceneObject* water = w->Find("Water");
    ASSERT_TRUE(water);
    // The surface has to lie more than one unit below the top of the road.
    EXPECT_LT(water->transform().position().y, roadTop - 1);
  }
}

}  // namespace
}  // namespace hue
