// scripts/balance.sh with a stand-in for the headless runner whose plays are known: the
// table and the CSV hold what was played, and a broken band fails the check and is named.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hue {
namespace {

class BalanceScriptTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("hue-balance-" + std::to_string(::getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A runner that wins or loses as `rule` (a shell condition on $skill, $level and $seed) says.
  std::string Fake(const std::string& rule) {
    const std::filesystem::path path = dir / "fake_headless";
    std::ofstream(path) << "#!/usr/bin/env bash\n"
                           "while [ $# -gt 0 ]; do case $1 in --bot-skill) skill=$2;; --seed) seed=$2;;\n"
                           "  --template) level=${2#levels/};; esac; shift; done\n"
                           "if "
                        << rule
                        << "; then o='\"won\"'; c=null; else o='\"lost\"'; c='\"no crowd\"'; fi\n"
                           "printf '{\\n  \"outcome\": %s,\\n  \"lossCause\": %s,\\n  \"bot\": {\\n    "
                           "\"crowdAtFinish\": 4,\\n    \"guards\": 2,\\n    \"warSeconds\": 3.5,\\n    "
                           "\"figuresLeft\": 1\\n  }\\n}\\n' \"$o\" \"$c\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }
  int Run(const std::string& fake, int seeds, std::string& out, const std::string& options = "") {
    const std::string cmd = "cd " HUE_SOURCE_DIR " && HUE_HEADLESS=" + fake +
                            " BALANCE_JOBS=4 BALANCE_OUT=" + (dir / "out").string() + " bash scripts/balance.sh " +
                            options + std::to_string(seeds) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const char* name) {
    std::ifstream in(dir / "out" / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Wins as the bands ask: a novice the first three levels, a casual player the last three
// but one seed in four (75 % at four seeds), the perfect bot everything.
constexpr const char* kWithinBands =
    "[ $skill = expert ] || { [ $skill = novice ] && [[ $level =~ ^(Static1|Static2|Enemies)$ ]]; } || "
    "{ [ $skill = casual ] && { [[ ! $level =~ ^(Repeat3|Mix4|Mix5)$ ]] || [ $((seed % 4)) != 1 ]; }; }";

TEST_F(BalanceScriptTest, PlaysWithinTheBandsPassAndAreTabled) {
  std::string out;
  ASSERT_EQ(Run(Fake(kWithinBands), 4, out), 0) << out;
  EXPECT_NE(out.find("every band"), std::string::npos) << out;
  const std::string table = Read("balance.csv");
  EXPECT_NE(table.find("casual,12,Mix5,4,75.0,4.0,2.0,3.5,1.0"), std::string::npos) << table;
  EXPECT_NE(table.find("novice,4,Buckets,4,0.0"), std::string::npos) << table;
  EXPECT_NE(table.find("expert,1,Static1,4,100.0"), std::string::npos) << table;
  const std::string runs = Read("runs.csv");
  EXPECT_NE(runs.find("casual,10,Repeat3,1,lost,no crowd,4,2,3.5,1"), std::string::npos) << runs;
}

TEST_F(BalanceScriptTest, EachBrokenBandFailsTheCheckAndIsNamed) {
  const struct {
    const char* rule;
    int seeds;
    const char* says;
  } cases[] = {
      {"[ $skill != novice ] && [ $skill != casual -o $seed != 1 ]", 2, "novice wins Static1 (level 1) 0.0 %"},
      // Gears won once in four, Cages every time: far beyond what four seeds can shake.
      {"[ $skill != casual -o $level != Gears -o $seed = 4 ] && [ $skill != novice ]", 4,
       "more than 10 points easier than Gears"},
      {"true", 2, "casual wins levels 10-12 100.0 % of the time on the mean"},
      {"[ $skill != expert -o $level != Cages -o $seed != 2 ]", 2, "expert wins Cages (level 6) 50.0 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    std::string out;
    EXPECT_EQ(Run(Fake(c.rule), c.seeds, out), 1) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

// At ten seeds one play is ten points: a level lost twice before one won every time is the
// seeds' noise, not a zigzag in the curve.
TEST_F(BalanceScriptTest, TwoPlaysOfTenDoNotBreakTheCurve) {
  std::string out;
  const std::string rule =
      std::string("{ [ $skill != casual -o $level != Gears -o $seed -gt 2 ] && { ") + kWithinBands + "; }; }";
  EXPECT_EQ(Run(Fake(rule), 10, out), 0) << out;
  EXPECT_NE(Read("balance.csv").find("casual,5,Gears,10,80.0"), std::string::npos) << Read("balance.csv");
}

// --first-seed plays another run of seeds: the bands are held by play, not by seed 1.
TEST_F(BalanceScriptTest, FirstSeedPlaysFromThatSeed) {
  std::string out;
  ASSERT_EQ(Run(Fake(kWithinBands), 3, out, "--first-seed 101 "), 0) << out;
  EXPECT_NE(out.find("3 seeds from seed 101"), std::string::npos) << out;
  const std::string runs = Read("runs.csv");
  EXPECT_NE(runs.find("expert,1,Static1,101,won"), std::string::npos) << runs;
  EXPECT_NE(runs.find("expert,1,Static1,103,won"), std::string::npos) << runs;
  EXPECT_EQ(runs.find("expert,1,Static1,104,"), std::string::npos) << runs;
  EXPECT_EQ(runs.find("expert,1,Static1,1,"), std::string::npos) << runs;
  std::string bad;
  EXPECT_EQ(Run(Fake(kWithinBands), 3, bad, "--first-seed 0 "), 2) << bad;
  EXPECT_NE(bad.find("--first-seed needs a whole number"), std::string::npos) << bad;
}

}  // namespace
}  // namespace hue
