/*
 * Checks which addresses may be opened, how they reach the external opener program, and the quit
 * flag. OpenerTest replaces the opener with a shell script that reports its arguments in a file,
 * so a test can compare what arrived with what was sent. A gate file controls when the script
 * proceeds: tests that don't study waiting create it first. The recording variant applies the same
 * address filter but starts nothing.
 */
#include "platform/services/AppServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

namespace fs = std::filesystem;

TEST(AppServices, IsOpenableURL) {
  // The NUL row passes its length, 22, because construction from a plain literal would stop at the
  // NUL and leave an openable address. The prefix is 21 characters, so the last two rows are
  // exactly kMaxURLLength long and one longer.
  struct Case {
    std::string url;
    bool openable;
  } cases[] = {
      {"https://example.test/app?id=1&x=2", true},
      {"http://example.test", true},
      {"https://example.test/é", true},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"ftp://example.test", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"HTTPS//example.test", false},
      {"example.test", false},
      {"", false},
      {"-https://example.test", false},
      {"--help", false},
      {" https://example.test", false},
      {"https://example.test/a b", false},
      {"https://example.test/\ttab", false},
      {"https://example.test/\nnext", false},
      {std::string("https://example.test/\0x", 22), false},
      {"https://example.test/\x7f", false},
      {"https://example.test/" + std::string(kMaxURLLength - 21, 'a'), true},
      {"https://example.test/" + std::string(kMaxURLLength - 20, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableURL(c.url), c.openable) << c.url;
}

// An opener that writes its argument count and arguments, one a line, beside itself.
class OpenerTest : public ::testing::Test {
 protected:
  // The script waits for the gate for up to 200 rounds of 0.05 s, about ten seconds. It writes to
  // a temporary name and renames it, so whoever sees argv sees it complete. It finds its folder
  // through its own path and needs the execute permission set below.
  void SetUp() override {
    script = tmp / "opener.sh";
    test::WriteFile(script,
                    "#!/bin/sh\n"
                    "out=\"$(dirname \"$0\")/argv\"\n"
                    "n=0\n"
                    "while [ ! -e \"$(dirname \"$0\")/gate\" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
                    "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.tmp\"\n"
                    "mv \"$out.tmp\" \"$out\"\n");
    fs::permissions(script, fs::perms::owner_all);
    app.opener = script.string();
  }

  // The opener runs on its own; wait for what it wrote.
  std::string WaitForArgv() {
    for (int i = 0; i < 1000 && !fs::exists(tmp / "argv"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string argv = test::ReadFile(tmp / "argv");
    // Removed so that the next call waits for a new run instead of reading this result again.
    fs::remove(tmp / "argv");
    return argv;
  }

  test::TempFolder tmp;
  fs::path script;
  SystemAppServices app;
};

TEST_F(OpenerTest, AddressArrivesAsExactlyOneArgumentAndNothingRuns) {
  test::WriteFile(tmp / "gate", "");
  std::string d = tmp.path().string();
  // ${IFS} stands in for spaces, which the filter refuses, so these addresses reach the opener. If
  // a shell interpreted one, a pwned file would appear; the last address could make two, hence six
  // names to check.
  const std::string urls[] = {
      "https://example.test/app?id=7&lang=en",
      "https://example.test/a;touch${IFS}" + d + "/pwned1",
      "https://example.test/$(touch${IFS}" + d + "/pwned2)",
      "https://example.test/`touch${IFS}" + d + "/pwned3`",
      "https://example.test/?a=1&&touch${IFS}" + d + "/pwned4",
      "https://example.test/|touch${IFS}" + d + "/pwned5>" + d + "/pwned6",
  };
  for (const std::string& url : urls) {
    ASSERT_TRUE(app.OpenURL(url)) << url;
    EXPECT_EQ(WaitForArgv(), "1\n" + url + "\n");
  }
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(fs::exists(tmp / ("pwned" + std::to_string(i)))) << i;
}

TEST_F(OpenerTest, OpeningDoesNotWaitForTheOpener) {
  // The opener holds until the gate opens, as one that stays with the browser does.
  ASSERT_TRUE(app.OpenURL("https://example.test/rate"));
  // Had OpenURL waited, the script would have given up on the gate and written argv by now.
  EXPECT_FALSE(fs::exists(tmp / "argv"));
  test::WriteFile(tmp / "gate", "");
  EXPECT_EQ(WaitForArgv(), "1\nhttps://example.test/rate\n");
}

TEST_F(OpenerTest, RefusedAddressesAndMissingOpenerReportFalse) {
  // With the gate open, an opener started by mistake would not be held back from writing argv.
  test::WriteFile(tmp / "gate", "");
  EXPECT_FALSE(app.OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(app.OpenURL("--version"));
  app.opener = (tmp / "no-such-opener").string();
  EXPECT_FALSE(app.OpenURL("https://example.test/"));
  EXPECT_FALSE(fs::exists(tmp / "argv"));
}

TEST(AppServices, QuitSetsTheFlag) {
  SystemAppServices system;
  RecordingAppServices recording;
  // The casts give the list a single element type, so both implementations are tested through the
  // base class.
  for (AppServices* a : {static_cast<AppServices*>(&system), static_cast<AppServices*>(&recording)}) {
    EXPECT_FALSE(a->quitRequested());
    a->Quit();
    EXPECT_TRUE(a->quitRequested());
  }
}

TEST(AppServices, RecordingKeepsOnlyOpenableAddresses) {
  RecordingAppServices a;
  EXPECT_TRUE(a.OpenURL("https://example.test/rate"));
  EXPECT_FALSE(a.OpenURL("https://example.test/a b"));
  ASSERT_EQ(a.opened.size(), 1u);
  EXPECT_EQ(a.opened[0], "https://example.test/rate");
}

}  // namespace
}  // namespace hue
