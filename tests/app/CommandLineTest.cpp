// The headless runner's command line refuses what would hang, abort or mislead it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/services/KeyValueStore.h"
#include "state/GameData.h"
#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int code;
  std::string output;
};

Ran RunHeadless(const std::string& args) {
  // A bounded wait: a refusal is immediate, a hang would fail the test, not stall it.
  const std::string cmd = "timeout 60 " + std::string(HUE_HEADLESS_EXE) + " " + args + " 2>&1";
  Ran r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CommandLine, RefusesWhatWouldHangAbortOrMislead) {
  test::TempFolder tmp;
  const std::string fifo = (tmp / "pipe").string(), fifoScene = (tmp / "pipe.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(fifoScene.c_str(), 0600), 0);
  // An asset folder whose scene is a link to a file outside it.
  const fs::path assets = tmp / "assets";
  fs::copy(fs::path(HUE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
  test::WriteFile(tmp / "outside.json", "{\"name\": \"Outside\"}");
  fs::remove(assets / "scenes" / "demo.json");
  fs::create_symlink(tmp / "outside.json", assets / "scenes" / "demo.json");
  const std::string save = " --save-dir " + (tmp / "save").string();
  struct Case {
    std::string args;
    const char* said;
  } cases[] = {
      {"--input " + fifo, "not a regular file"},
      {"--input /dev/zero", "not a regular file"},
      {"--scene " + fifoScene, "not a regular file"},
      {"--dt nan", "must be a number from 0.0001 to 1, not nan"},
      {"--dt inf", "must be a number from 0.0001 to 1, not inf"},
      {"--dt 1e400", "must be a number from 0.0001 to 1, not 1e400"},
      {"--frames -1", "must be a whole number from 0 to 100000000, not -1"},
      {"--seed -1", "must be a whole number from 0 to 18446744073709551615, not -1"},
      {"--seed 18446744073709551616", "must be a whole number from 0 to 18446744073709551615, not 1844674407370955161"},
      {"--seed 12345678901234567890123", "must be a whole number from 0 to 18446744073709551615, not 123456789"},
      {"--seed 0x10", "must be a whole number from 0 to 18446744073709551615, not 0x10"},
      {"--seed ' 7'", "must be a whole number from 0 to 18446744073709551615"},
      {"--bot --record-input " + fifo, "not a regular file"},
      {"--bot --record-input /dev/full", "not a regular file"},
      {"--bot --record-input " + (tmp / "no-folder" / "play.json").string(), "no folder to write"},
      {"--width 99999999999999999999", "must be a whole number from 1 to 16384"},
      {"--bot --bot-skill nobody", "nobody not in {novice,casual,expert}"},
      {"--bot-skill novice", "--bot-skill requires --bot"},
      {"--assets " + assets.string() + " --scene scenes/demo --frames 1",
       "refused asset path \"scenes/demo.json\": resolves outside the asset folder"},
  };
  for (const Case& c : cases) {
    const Ran r = RunHeadless(c.args + save);
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.args << " said: " << r.output;
    EXPECT_LT(r.output.size(), 600u) << c.args << ": " << r.output;  // no 300-digit ranges
  }
  // The same folder with the link's target inside it plays.
  fs::remove(assets / "scenes" / "demo.json");
  fs::copy_file(fs::path(HUE_SOURCE_DIR) / "assets" / "scenes" / "demo.json", assets / "scenes" / "demo.json");
  const Ran ok = RunHeadless("--assets " + assets.string() + " --scene scenes/demo --frames 1" + save);
  EXPECT_EQ(ok.code, 0) << ok.output;
  // The whole range of seeds plays, the largest too.
  for (const char* seed : {"0", "18446744073709551615"}) {
    const Ran r = RunHeadless(std::string("--frames 1 --report json --seed ") + seed + save);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(std::string("\"seed\": ") + seed), std::string::npos) << r.output;
  }
}

TEST(CommandLine, AnOutputThatCannotBeWrittenWholeIsAnErrorAndLeavesWhatWasThere) {
  test::TempFolder tmp;
  const fs::path play = tmp / "play.json";
  test::WriteFile(play, "earlier play");
  // A file size limit cuts the write short as a full disk does; the signal it raises is ignored.
  const std::string cmd = "bash -c \"trap '' XFSZ; ulimit -f 1; exec timeout 60 '" + std::string(HUE_HEADLESS_EXE) +
                          "' --bot --level 1 --frames 400 --record-input '" + play.string() + "'\" 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) output.append(buf.data(), n);
  const int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_NE(output.find("cannot write the input script"), std::string::npos) << output;
  EXPECT_EQ(test::ReadFile(play), "earlier play");
  for (const auto& e : fs::directory_iterator(tmp.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace hue

namespace hue {
namespace {

int Count(const std::string& text, const std::string& words) {
  int n = 0;
  for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
  return n;
}

TEST(CommandLine, TheRunnerSaysOnceWhatTheWindowLogs) {
  test::TempFolder tmp;
  // A record with a member out of range: kept aside, said once.
  const fs::path damaged = tmp / "damaged";
  fs::create_directories(damaged);
  test::WriteFile(damaged / "GameData.kv", R"({"LevelIdx":2147483648,"BestScore":625})");
  Ran r = RunHeadless("--bot --frames 900 --save-dir " + damaged.string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Count(r.output, "the saved record is damaged: a member cannot be read (LevelIdx takes its default)"), 1)
      << r.output;
  EXPECT_TRUE(fs::exists(damaged / "GameData.kv.bad1"));
  // A folder another copy saves in: said once, however often the game saves.
  FileStore holder(tmp / "held");
  ASSERT_TRUE(holder.Lock().ok());
  r = RunHeadless("--bot --frames 900 --save-dir " + (tmp / "held").string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Count(r.output, "progress cannot be saved: another copy of the game is saving in"), 1) << r.output;
}

}  // namespace
}  // namespace hue

namespace hue {
namespace {

TEST(CommandLine, CheckContentLoadsEveryShippedFileAndNamesWhatIsRefused) {
  const Ran shipped = RunHeadless("--check-content");
  EXPECT_EQ(shipped.code, 0) << shipped.output;
  // Every shipped picture and mesh is among what it loaded.
  for (const char* kind : {"pictures", "meshes"}) {
    const auto files = std::distance(fs::directory_iterator(fs::path(HUE_SOURCE_DIR) / "assets" / kind), {});
    EXPECT_NE(shipped.output.find(" " + std::to_string(files) + " " + kind), std::string::npos) << shipped.output;
  }
  EXPECT_NE(shipped.output.find(" 0 refused"), std::string::npos) << shipped.output;
  // A copy of the content with a broken picture and a broken figure mesh: both named, the run fails.
  test::TempFolder tmp;
  const fs::path assets = tmp / "assets";
  fs::copy(fs::path(HUE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
  test::WriteFile(assets / "pictures" / "Coin.json", R"({"shapes": [{"shape": "disc", "color": [1e30, 0, 0, 1]}]})");
  test::WriteFile(assets / "meshes" / "Figure.json", R"({"shape": "box", "size": "large"})");
  const Ran broken = RunHeadless("--check-content --assets " + assets.string());
  EXPECT_EQ(broken.code, 1) << broken.output;
  EXPECT_NE(broken.output.find("pictures/Coin.json: shapes[0]: color: bad value"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("meshes/Figure.json: (root): size"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find(" refused"), std::string::npos) << broken.output;
}

}  // namespace
}  // namespace hue

namespace hue {
namespace {

TEST(CommandLine, AKillAtAnyMomentLeavesAWholeRecordAndNeverAnOlderOne) {
  test::TempFolder tmp;
  const fs::path save = tmp / "save";
  const fs::path record = save / "GameData.kv";
  int level = 1, best = 0, seen = 0;
  // Kills spread over a bot's play: at boot, in the puzzle, mid-run, around a level's end.
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl(HUE_HEADLESS_EXE, HUE_HEADLESS_EXE, "--bot", "--levels", "3", "--frames", "100000", "--save-dir",
              save.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(100000 + round * 110000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!fs::exists(record)) continue;  // killed before the first save
    ++seen;
    const std::string text = test::ReadFile(record);
    std::vector<std::string> bad;
    Result<GameData> d = GameData::Parse(text, &bad);
    ASSERT_TRUE(d.ok()) << round << ": " << text;
    EXPECT_TRUE(bad.empty()) << round << ": " << text;
    EXPECT_GE(d->LevelIdx, level) << round;
    EXPECT_GE(d->BestScore, best) << round;
    level = d->LevelIdx;
    best = d->BestScore;
    for (const auto& e : fs::directory_iterator(save))
      EXPECT_EQ(e.path().filename().string().find(".bad"), std::string::npos) << round << ": " << e.path();
  }
  EXPECT_GE(seen, 4);  // the first save lands a moment after boot, later under the sanitizers
  RecordProperty("levelReached", level);
}

}  // namespace
}  // namespace hue
