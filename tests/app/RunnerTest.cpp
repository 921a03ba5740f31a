/*
 * Runs whole headless games through RunHeadless and judges them by what comes back: the exit code,
 * the report on the output stream and the messages on the error stream. A test fills a RunOptions,
 * writes any input script or scene as a file in the fixture's scratch folder, and hands the
 * options to Run, which gathers the results into one value. Saved records are the state that can
 * leak between runs, so tests that compare or break saves name their own save folder.
 */
#include "Runner.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Json.h"
#include "platform/services/KeyValueStore.h"

namespace hue {
namespace {

struct RunResult {
  int code;
  std::string out, err;
};

class RunnerTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the test name does the
    // same for tests within one program.
    dir = std::filesystem::temp_directory_path() /
          ("hue-runner-" + std::to_string(::getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A process id can come round again, so a folder left by a run that died before TearDown is
    // cleared first; an old saved record in it would change how the game starts.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary, so the file is flushed and closed at the end of that statement,
  // before the returned path can be opened by the runner.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // Takes the options by value, so the save folder filled in here never reaches the caller's copy.
  // Two calls in one test that leave saveDir empty share the "save" folder, and the second starts
  // from whatever the first one saved.
  RunResult Run(RunOptions o) {
    if (o.saveDir.empty()) o.saveDir = (dir / "save").string();
    std::ostringstream out, err;
    int code = RunHeadless(o, out, err);
    return {code, out.str(), err.str()};
  }
};

TEST_F(RunnerTest, SameScriptAndSeedGiveTheSameHash) {
  RunOptions o;
  o.frames = 30;
  o.report = "json";
  o.input = Write("input.json", R"({"events": [{"frame": 2, "pointer": "down", "x": 100, "y": 200},
                                              {"frame": 9, "pointer": "up"}]})");
  // Each run starts from no saved record: a saved one changes the game's first draws.
  auto fresh = [&](RunOptions run, const char* save) {
    run.saveDir = (dir / save).string();
    return Run(run);
  };
  RunResult a = fresh(o, "a"), b = fresh(o, "b");
  ASSERT_EQ(a.code, 0) << a.err;
  Json ja = Json::parse(a.out), jb = Json::parse(b.out);
  // Only the hash and chosen fields are compared, not the whole report, because the profile holds
  // measured times that differ from run to run.
  EXPECT_EQ(ja["hash"], jb["hash"]);
  EXPECT_EQ(ja["frames"], 30);
  EXPECT_EQ(ja["scene"], "scenes/game");
  for (const char* phase :
       {"input", "physics", "start", "update", "sequences", "particles", "animation", "audio", "end_of_frame"}) {
    ASSERT_TRUE(ja["profile"].contains(phase)) << phase;
    const Json& p = ja["profile"][phase];
    EXPECT_GE(p["worstUs"].get<double>(), p["perFrameUs"].get<double>()) << phase;
    // The worst frame is in microseconds and the total in milliseconds, hence the factor: a 3 ms
    // total allows a worst frame of up to 3000 us. The tiny addend absorbs rounding when one frame
    // makes up the whole total.
    EXPECT_LE(p["worstUs"].get<double>(), p["totalMs"].get<double>() * 1e3 + 1e-9) << phase;
    EXPECT_TRUE(p["worstFrame"].get<int>() >= 0 && p["worstFrame"].get<int>() < 30) << phase;
  }

  // Same script and another empty save folder, so the frame count is the only thing that differs
  // from run a.
  o.frames = 31;
  EXPECT_NE(Json::parse(fresh(o, "c").out)["hash"], ja["hash"]) << "one more frame must change the state hash";
}

TEST_F(RunnerTest, JsonReportSaysWhereTheGameStands) {
  RunOptions o;
  o.frames = 10;
  o.report = "json";
  RunResult r = Run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  Json j = Json::parse(r.out);
  // A first start: the first level's puzzle, nothing placed yet.
  EXPECT_EQ(j["phase"], "Puzzle");
  EXPECT_EQ(j["level"], 1);
  EXPECT_EQ(j["levelTemplate"], "levels/Static1");
  EXPECT_EQ(j["currentOutput"], 1);
  EXPECT_EQ(j["sprayPower"], 1.0);

  // The demo has no game to report on.
  o.scene = "scenes/demo";
  Json demo = Json::parse(Run(o).out);
  EXPECT_EQ(demo["scene"], "scenes/demo");
  EXPECT_FALSE(demo.contains("phase"));
}

TEST_F(RunnerTest, ScriptedPuzzleReachesTheMainMenu) {
  // The first level's three pieces (+10, x5, -5) dragged from their row into the three
  // slots, in order, then the next button: pixels at the 540 x 960 reference size.
  Json events = Json::array();
  const float pieceX[] = {149, 270, 391}, slotX[] = {145, 270, 395};
  // Each pass of the loop takes 40 frames, so the pieces are grabbed at frames 60, 100 and 140,
  // and f is left at 180 for the button press.
  int f = 60;  // the pieces have settled into their row
  for (int k = 0; k < 3; ++k, f += 40) {
    events.push_back({{"frame", f}, {"pointer", "down"}, {"x", pieceX[k]}, {"y", 231}});
    // Four moves cover the drag in equal quarters. The first piece goes through x 148, 147, 146,
    // 145 and y 278.25, 325.5, 372.75, 420, so the last move is exactly on the slot.
    for (int s = 1; s <= 4; ++s)
      events.push_back({{"frame", f + s},
                        {"pointer", "move"},
                        {"x", pieceX[k] + (slotX[k] - pieceX[k]) * static_cast<float>(s) / 4},
                        {"y", 231 + (420 - 231) * static_cast<float>(s) / 4}});
    // The release carries no position: the move one frame earlier already put the pointer on the
    // slot.
    events.push_back({{"frame", f + 5}, {"pointer", "up"}});
  }
  events.push_back({{"frame", f}, {"pointer", "down"}, {"x", 270}, {"y", 90}});
  events.push_back({{"frame", f + 1}, {"pointer", "up"}});
  RunOptions o;
  // The button is released at frame 181, which leaves frames 182 to 199 for the game to change
  // phase before the report is made.
  o.frames = f + 20;
  o.report = "json";
  o.input = Write("puzzle.json", Json{{"events", events}}.dump());
  RunResult r = Run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  Json j = Json::parse(r.out);
  EXPECT_EQ(j["phase"], "Waiting");
  EXPECT_EQ(j["currentOutput"], 50);  // ((1 + 10) x 5) - 5
  EXPECT_NEAR(j["sprayPower"].get<double>(), 2 * 50 / 50.0, 1e-6);
}

TEST_F(RunnerTest, FrameHashesListOnePerFrame) {
  RunOptions o;
  o.frames = 5;
  o.report = "json";
  o.frameHashes = true;
  RunResult r = Run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  Json j = Json::parse(r.out);
  ASSERT_EQ(j["frameHashes"].size(), 5u);
  // Index 4 is the last of the five frames, so the list must end on the same hash the report gives
  // for the whole run.
  EXPECT_EQ(j["frameHashes"][4], j["hash"]);
}

TEST_F(RunnerTest, BadContentIsReportedAndFails) {
  struct Case {
    const char* what;
    std::string scene, input, expect;
  };
  // Well-formed JSON whose component type is unknown, so the failure has to come from building the
  // scene and not from the JSON parser. The scene option gets a file path here and a template name
  // in other cases.
  std::string broken = Write("broken.json", "{\"name\": \"X\", \"components\": [{\"type\": \"NoSuchThing\"}]}");
  std::string notJson = Write("garbage.json", "{{{");
  std::string badInput = Write("bad-input.json", R"({"events": [{"frame": -1, "pointer": "down"}]})");
  Case cases[] = {
      {"unknown component", broken, "", "NoSuchThing"},
      {"malformed scene", notJson, "", "garbage"},
      {"missing template", "scenes/no-such-scene", "", "no-such-scene"},
      {"bad input script", "scenes/demo", badInput, "events[0]"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so one case's bad input cannot cause the next one's failure.
    RunOptions o;
    o.scene = c.scene;
    o.input = c.input;
    o.frames = 3;
    RunResult r = Run(o);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST_F(RunnerTest, TextReportSaysWhatItDid) {
  RunOptions o;
  o.frames = 12;
  RunResult r = Run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("12 frames"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("world hash"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, SavesThatFailAreCountedInTheReport) {
  RunOptions o;
  o.frames = 60;
  o.report = "json";
  // A folder another game holds, and a folder that cannot be made: the run plays on.
  FileStore holder(dir / "held");
  // The holder lives to the end of the test, so it still exists while the loop runs the game
  // against the same folder.
  ASSERT_TRUE(holder.Lock().ok());
  // A plain file sits where the third case needs a parent folder, so its save folder cannot be
  // created.
  Write("file", "x");
  struct Case {
    const char* what;
    std::string saveDir;
    // Compared only as zero or above zero; 1 means at least one failure.
    int failures;
  } cases[] = {
      {"a free folder", (dir / "free").string(), 0},
      {"a folder another game saves in", (dir / "held").string(), 1},
      {"a folder inside a file", (dir / "file" / "saves").string(), 1},
  };
  for (const Case& c : cases) {
    o.saveDir = c.saveDir;
    RunResult r = Run(o);
    ASSERT_EQ(r.code, 0) << c.what << ": " << r.err;
    Json j = Json::parse(r.out);
    // The first level's build saves once; every later save fails the same way.
    EXPECT_EQ(j["saveFailures"].get<int>() > 0, c.failures > 0) << c.what << ": " << j["saveFailures"];
  }
}

TEST_F(RunnerTest, BotLevelsReportTheirPeakMemory) {
  RunOptions o;
  // A ceiling, not a target: a bot that never finished its two levels would run into it and fail
  // the last check.
  o.frames = 20000;
  o.report = "json";
  o.bot = true;
  o.levels = 2;
  o.dev.level = 1;
  RunResult r = Run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  Json j = Json::parse(r.out);
  ASSERT_EQ(j["levelPeakRssKb"].size(), 2u);
  // A low floor that rules out empty or zero readings without tying the test to one machine's
  // memory use.
  for (const Json& kb : j["levelPeakRssKb"]) EXPECT_GT(kb.get<long>(), 1000);
  // The bot stops soon after its last level instead of idling to the frame limit.
  EXPECT_LT(j["frames"].get<int>(), 20000);
}

}  // namespace
}  // namespace hue
