// The headless runner's command line refuses what would hang, abort or mislead it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
}

}  // namespace
}  // namespace hue
