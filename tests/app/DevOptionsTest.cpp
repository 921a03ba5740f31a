// The development options of the headless runner and the report's game fields.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Runner.h"
#include "platform/base/Json.h"
#include "platform/services/KeyValueStore.h"
#include "state/GameData.h"

namespace hue {
namespace {

class DevOptionsTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("hue-dev-" + std::to_string(::getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Every file of the save folder with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      files[e.path().string()] = ss.str();
    }
    return files;
  }
  Json Run(RunOptions o, int expectCode = 0, std::string* errOut = nullptr) {
    o.saveDir = dir.string();
    o.report = "json";
    std::ostringstream out, err;
    int code = RunHeadless(o, out, err);
    EXPECT_EQ(code, expectCode) << err.str();
    if (errOut) *errOut = err.str();
    return code == 0 ? Json::parse(out.str()) : Json();
  }
};

TEST_F(DevOptionsTest, LevelAndTemplateChooseTheLevelAndLeaveTheSavedRecordAlone) {
  GameData saved;
  saved.LevelIdx = 2;
  saved.MainScore = 40;
  ASSERT_TRUE(FileStore(dir).SetString(GameData::kKey, saved.ToJson()));
  const auto before = Snapshot();

  struct Case {
    int level;
    std::string levelTemplate;
    int expectLevel;
    const char* expectTemplate;
  };
  const Case cases[] = {
      {3, "", 3, "levels/Enemies"},                // the level rules: the third static level
      {9, "", 9, "levels/Repeat2"},                // past the seven static levels, the pool in order
      {0, "levels/Repeat2", 1, "levels/Repeat2"},  // a fresh record, built from the one template
      {4, "levels/Static1", 4, "levels/Static1"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.frames = 5;
    o.dev.level = c.level;
    o.dev.levelTemplate = c.levelTemplate;
    o.bot = true;  // plays on into the run, so the record would be written if it could be
    Json j = Run(o);
    EXPECT_EQ(j["level"], c.expectLevel) << c.expectTemplate;
    EXPECT_EQ(j["levelTemplate"], c.expectTemplate) << c.level;
    EXPECT_EQ(j["score"], 0) << "a development run does not start from the saved score";
  }
  // Three levels' worth of bot play later, the folder is byte for byte as it was.
  RunOptions o;
  o.frames = 900;
  o.dev.level = 2;
  o.bot = true;
  Run(o);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DevOptionsTest, UnknownTemplateFailsNamingIt) {
  RunOptions o;
  o.frames = 1;
  o.dev.levelTemplate = "levels/NoSuchLevel";
  std::string err;
  Run(o, 1, &err);
  EXPECT_NE(err.find("NoSuchLevel"), std::string::npos) << err;

  o.dev.levelTemplate = "levels/Static1";
  o.scene = "scenes/demo";  // nothing builds levels there
  Run(o, 1, &err);
  EXPECT_NE(err.find("LevelManager"), std::string::npos) << err;
}

TEST_F(DevOptionsTest, ReportCarriesTheGameFieldsWithTheirTypes) {
  RunOptions o;
  o.frames = 3;
  Json j = Run(o);
  EXPECT_TRUE(j["outcome"].is_null());
  EXPECT_TRUE(j["lossCause"].is_null());
  EXPECT_TRUE(j["runnerZ"].is_number());
  EXPECT_TRUE(j["crowd"].is_number_integer());
  EXPECT_TRUE(j["score"].is_number_integer());
  EXPECT_TRUE(j["analyticsEvents"].is_number_integer());
  EXPECT_FALSE(j.contains("levelsWon")) << "only a run of several levels counts them";

  o.bot = true;
  o.levels = 2;
  j = Run(o);
  EXPECT_TRUE(j["levelsWon"].is_number_integer());
  EXPECT_TRUE(j["levelsLost"].is_number_integer());
}

TEST_F(DevOptionsTest, BotSolvesThePuzzleForTheBestOutputAndPressesNext) {
  RunOptions o;
  o.frames = 240;
  o.bot = true;
  o.dev.level = 1;
  Json j = Run(o);
  // +10, x5 and -5: (1 + 10) x 5 - 5 is the best any order gives.
  EXPECT_EQ(j["currentOutput"], 50);
  EXPECT_NE(j["phase"], "Puzzle");
}

TEST_F(DevOptionsTest, BotReportsTheEndOfEachLevelItPlays) {
  RunOptions o;
  o.frames = 3600;
  o.bot = true;
  o.dev.level = 1;
  Json j = Run(o);
  EXPECT_EQ(j["phase"], "Ended");
  // The bot sprays the first level's figures and its crowd takes the castle.
  EXPECT_EQ(j["outcome"], "won");
  EXPECT_TRUE(j["lossCause"].is_null());
  EXPECT_GT(j["crowd"].get<int>(), 0);
  EXPECT_GT(j["runnerZ"].get<double>(), 20.0);
  EXPECT_EQ(j["analyticsEvents"], 2) << "game started, game finished";

  o.levels = 2;
  j = Run(o);
  EXPECT_EQ(j["levelsWon"], 2);
  EXPECT_EQ(j["levelsLost"], 0);
  EXPECT_EQ(j["level"], 3) << "the first win went on to the next level, the second win counted the one after";
  EXPECT_EQ(j["analyticsEvents"], 4);
}

TEST_F(DevOptionsTest, TheBotsPointerAloneReplaysItsGame) {
  // Whatever the bot did went through the pointer: its events, replayed as a script with
  // no bot, give the same game to the last bit.
  RunOptions o;
  o.frames = 1500;
  o.dev.level = 2;  // a level with a bridge to fill
  o.bot = true;
  o.recordInput = (dir / "bot-input.json").string();
  Json played = Run(o);
  ASSERT_EQ(played["outcome"], "won");

  RunOptions replay;
  replay.frames = o.frames;
  replay.dev.level = 2;
  replay.input = o.recordInput;
  Json replayed = Run(replay);
  EXPECT_EQ(replayed["hash"], played["hash"]);
  EXPECT_EQ(replayed["outcome"], "won");
  EXPECT_EQ(replayed["runnerZ"], played["runnerZ"]);
}

}  // namespace
}  // namespace hue
