#include "platform/services/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "testing/Results.h"
#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

namespace fs = std::filesystem;

class FileStoreTest : public ::testing::Test {
 protected:
  test::TempFolder tmp;
  fs::path dir = tmp / "saves";
  FileStore store{dir};
};

TEST_F(FileStoreTest, RoundTripReplaceAndDelete) {
  EXPECT_FALSE(store.HasKey("GameData"));
  EXPECT_EQ(store.GetString("GameData"), std::nullopt);
  // The folder is made by the first save.
  ASSERT_TRUE(store.SetString("GameData", R"({"LevelIdx":3})"));
  EXPECT_TRUE(store.HasKey("GameData"));
  EXPECT_EQ(store.GetString("GameData"), R"({"LevelIdx":3})");

  std::string binary("a\0b\n\xff", 5);
  ASSERT_TRUE(store.SetString("GameData", binary));
  EXPECT_EQ(store.GetString("GameData"), binary);
  ASSERT_TRUE(store.SetString("Empty", ""));
  EXPECT_TRUE(store.HasKey("Empty"));
  EXPECT_EQ(store.GetString("Empty"), "");

  // A second store on the same folder, as after a restart, sees the same values.
  EXPECT_EQ(FileStore(dir).GetString("GameData"), binary);

  store.DeleteKey("GameData");
  EXPECT_FALSE(store.HasKey("GameData"));
  EXPECT_EQ(store.GetString("GameData"), std::nullopt);
  EXPECT_TRUE(store.HasKey("Empty"));
  // Nothing but the values and the folder's lock is left behind.
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() == FileStore::kLockName) continue;
    EXPECT_EQ(e.path().extension(), ".kv") << e.path();
  }
}

TEST_F(FileStoreTest, EveryKeyIsOneFileInsideTheFolder) {
  const std::string keys[] = {"../escape", "..", ".", "a/b", "/etc/passwd", "x.kv.tmp", "x.kv", "100%", "", "é"};
  for (const std::string& key : keys) {
    fs::path p = store.PathOf(key);
    EXPECT_EQ(p.parent_path(), dir) << key;
    EXPECT_NE(p.filename(), "..") << key;
    EXPECT_NE(p.filename(), ".") << key;
    ASSERT_TRUE(store.SetString(key, "value of " + key)) << key;
  }
  // Distinct keys never share a file.
  for (const std::string& key : keys) EXPECT_EQ(store.GetString(key), "value of " + key) << key;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    files += e.path().filename() != FileStore::kLockName;
  }
  EXPECT_EQ(files, std::size(keys));
  // Nothing landed beside or above the folder.
  size_t outside = 0;
  for (const auto& e : fs::directory_iterator(tmp.path())) outside += e.path() != dir;
  EXPECT_EQ(outside, 0u);
  EXPECT_FALSE(fs::exists(tmp / "escape"));
}

TEST_F(FileStoreTest, DamagedFilesComeBackAsTheyAre) {
  // The record's reader judges the text; the store hands over what is on disk.
  ASSERT_TRUE(store.SetString("GameData", R"({"LevelIdx":3,"MainScore":10})"));
  std::string garbage("\x00\x01\xfe\xff{{\"", 7);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"truncated", R"({"LevelIdx":3,"Ma)"}, {"empty", ""}, {"garbage", garbage}};
  for (const Case& c : cases) {
    test::WriteFile(store.PathOf("GameData"), c.bytes);
    EXPECT_TRUE(store.HasKey("GameData")) << c.what;
    EXPECT_EQ(store.GetString("GameData"), c.bytes) << c.what;
    // And a good save replaces it.
    ASSERT_TRUE(store.SetString("GameData", "{}")) << c.what;
    EXPECT_EQ(store.GetString("GameData"), "{}") << c.what;
  }
  // A folder where the value's file should be is no value.
  fs::create_directories(store.PathOf("Odd"));
  EXPECT_FALSE(store.HasKey("Odd"));
  EXPECT_EQ(store.GetString("Odd"), std::nullopt);
  EXPECT_FALSE(store.SetString("Odd", "x"));
}

TEST_F(FileStoreTest, LeftoverTemporaryFileHidesNothing) {
  // The game that wrote it is gone (and its lock with it).
  ASSERT_TRUE(FileStore(dir).SetString("GameData", "previous"));
  fs::path leftover = store.PathOf("GameData");
  leftover += ".tmp";
  // A write cut off before its rename, left read-only even.
  test::WriteFile(leftover, "half a rec");
  fs::permissions(leftover, fs::perms::owner_read);
  EXPECT_EQ(store.GetString("GameData"), "previous");
  EXPECT_EQ(FileStore(dir).GetString("GameData"), "previous");
  ASSERT_TRUE(store.SetString("GameData", "next"));
  EXPECT_EQ(store.GetString("GameData"), "next");
  EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(FileStoreTest, FullDiskFailsTheWriteAndKeepsThePreviousValue) {
  ASSERT_TRUE(store.SetString("GameData", "previous"));
  // A file size limit makes the write fail halfway, as a full disk does.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool ok = store.SetString("GameData", std::string(4096, 'x')).ok();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(store.GetString("GameData"), "previous");
  fs::path leftover = store.PathOf("GameData");
  leftover += ".tmp";
  EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(FileStoreTest, FolderInsideARegularFileFailsCleanly) {
  test::WriteFile(tmp / "file", "x");
  FileStore blocked(tmp / "file" / "saves");
  // The failure says what could not be done to which file.
  const std::string why = test::ErrorOf(blocked.SetString("GameData", "v"));
  EXPECT_NE(why.find("cannot make the save folder \"" + (tmp / "file" / "saves").string() + "\": "), std::string::npos)
      << why;
  EXPECT_FALSE(blocked.HasKey("GameData"));
  EXPECT_EQ(blocked.GetString("GameData"), std::nullopt);
}

TEST(FileStoreDefaultDir, XdgDataHomeThenHome) {
  test::TempFolder tmp;
  std::string xdg = (tmp / "xdg").string(), home = (tmp / "home").string();
  {
    test::ScopedEnv x("XDG_DATA_HOME", xdg), h("HOME", home);
    EXPECT_EQ(FileStore::DefaultDir(), fs::path(xdg) / "hue-rush");
  }
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
  } fallbacks[] = {{"unset", std::nullopt}, {"empty", ""}, {"relative", "relative/data"}};
  for (const Case& c : fallbacks) {
    test::ScopedEnv x("XDG_DATA_HOME", c.xdg), h("HOME", home);
    EXPECT_EQ(FileStore::DefaultDir(), fs::path(home) / ".local" / "share" / "hue-rush") << c.what;
  }
  {
    // No HOME at all: still the account's home, never the working folder.
    test::ScopedEnv x("XDG_DATA_HOME", std::nullopt), h("HOME", std::nullopt);
    fs::path d = FileStore::DefaultDir();
    EXPECT_TRUE(d.is_absolute()) << d;
    EXPECT_EQ(d.filename(), "hue-rush");
  }
  // A store at the default folder writes where it says.
  test::ScopedEnv x("XDG_DATA_HOME", xdg);
  FileStore s(FileStore::DefaultDir());
  ASSERT_TRUE(s.SetString("GameData", "{}"));
  EXPECT_EQ(test::ReadFile(fs::path(xdg) / "hue-rush" / "GameData.kv"), "{}");
}

TEST(MemoryStore, RoundTripAndCountsWrites) {
  MemoryStore m;
  EXPECT_FALSE(m.HasKey("k"));
  EXPECT_TRUE(m.SetString("k", "v"));
  EXPECT_EQ(m.GetString("k"), "v");
  m.DeleteKey("k");
  EXPECT_EQ(m.GetString("k"), std::nullopt);
  EXPECT_EQ(m.writes, 1);
}

TEST_F(FileStoreTest, FailureAtEveryStepOfASaveIsReportedAndKeepsThePreviousValue) {
  ASSERT_TRUE(store.SetString("GameData", "previous"));
  struct Case {
    FileStore::Step step;
    const char* said;
    const char* kept;  // after the failure
  } cases[] = {
      // An unwritable folder (or one out of files) fails here.
      {FileStore::Step::Open, "could not create the temporary file for", "previous"},
      {FileStore::Step::Write, "could not write", "previous"},
      {FileStore::Step::Sync, "could not flush to disk", "previous"},
      {FileStore::Step::Rename, "could not replace", "previous"},
      // The new value is in place, but a power cut could still lose it: a failure all the same.
      {FileStore::Step::FolderSync, "could not flush the folder of", "next"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(store.SetString("GameData", "previous"));
    store.failStep = [&](FileStore::Step s) { return s == c.step; };
    const std::string why = test::ErrorOf(store.SetString("GameData", "next"));
    store.failStep = nullptr;
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
    EXPECT_NE(why.find("GameData.kv\": "), std::string::npos) << why;
    EXPECT_EQ(store.GetString("GameData"), c.kept) << c.said;
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << c.said << ": " << e.path();
  }
}

TEST_F(FileStoreTest, OneWriterPerFolder) {
  ASSERT_TRUE(store.SetString("GameData", "first"));
  // A second game on the same folder (its own lock, as another process has) reads but never writes.
  FileStore second(dir);
  EXPECT_EQ(second.GetString("GameData"), "first");
  const std::string why = test::ErrorOf(second.SetString("GameData", "second"));
  EXPECT_NE(why.find("another copy of the game is saving in"), std::string::npos) << why;
  EXPECT_FALSE(second.MoveAside("GameData").ok());
  EXPECT_EQ(store.GetString("GameData"), "first");
  ASSERT_TRUE(store.SetString("GameData", "again"));
  EXPECT_EQ(second.GetString("GameData"), "again");
}

// The value's owner decides what is newer; here the larger number.
std::string Larger(const std::string& stored, const std::string& mine) {
  return std::stoi(stored) > std::stoi(mine) ? stored : mine;
}

TEST_F(FileStoreTest, TakingTheLockReadsWhatAnotherCopySavedMeanwhile) {
  auto first = std::make_unique<FileStore>(dir);
  ASSERT_TRUE(first->SetString("GameData", "5"));
  FileStore second(dir);  // started while the first saves, it read 5
  int asked = 0;
  second.SetMerge("GameData", [&](const std::string& stored, const std::string& mine) {
    ++asked;
    return Larger(stored, mine);
  });
  ASSERT_FALSE(second.SetString("GameData", "5").ok());
  ASSERT_TRUE(first->SetString("GameData", "9"));
  // The first copy ends: the second takes the lock and must not write its stale value.
  first.reset();
  ASSERT_TRUE(second.SetString("GameData", "6"));
  EXPECT_EQ(second.GetString("GameData"), "9");
  EXPECT_EQ(asked, 1);
  // Under the lock the last value written is what is there; a newer one goes in.
  ASSERT_TRUE(second.SetString("GameData", "12"));
  EXPECT_EQ(second.GetString("GameData"), "12");
  ASSERT_TRUE(second.SetString("GameData", "7"));
  EXPECT_EQ(second.GetString("GameData"), "12");
  EXPECT_EQ(asked, 3);
}

TEST_F(FileStoreTest, AFolderMadeAgainUnderTheGameIsLockedAgain) {
  ASSERT_TRUE(store.SetString("GameData", "first"));
  struct Case {
    const char* what;
    bool otherSavesFirst;
  } cases[] = {{"this copy saves first", false}, {"another copy saves first", true}};
  for (const Case& c : cases) {
    fs::remove_all(dir);
    FileStore other(dir);
    if (c.otherSavesFirst) {
      ASSERT_TRUE(other.SetString("GameData", "other")) << c.what;
      EXPECT_NE(test::ErrorOf(store.SetString("GameData", "mine")).find("another copy of the game is saving"),
                std::string::npos)
          << c.what;
      EXPECT_EQ(store.GetString("GameData"), "other") << c.what;
    } else {
      ASSERT_TRUE(store.SetString("GameData", "mine")) << c.what;
      EXPECT_FALSE(other.SetString("GameData", "other").ok()) << c.what;
      EXPECT_EQ(store.GetString("GameData"), "mine") << c.what;
    }
  }
}

TEST_F(FileStoreTest, ReadTellsNoValueFromAnUnreadableOne) {
  EXPECT_EQ(*store.Read("GameData"), std::nullopt);
  ASSERT_TRUE(store.SetString("GameData", std::string(100, 'x')));
  EXPECT_EQ(*store.Read("GameData", 100), std::string(100, 'x'));
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* said;
  } cases[] = {
      {"larger than asked for", [] {}, "too large (100 bytes, at most 99)"},
      {"a folder", [&] { fs::remove(store.PathOf("GameData")), fs::create_directory(store.PathOf("GameData")); },
       "it is a folder"},
  };
  for (const Case& c : cases) {
    c.make();
    Result<std::optional<std::string>> r = store.Read("GameData", 99);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().message.find(c.said), std::string::npos) << r.error().message;
  }
}

TEST_F(FileStoreTest, MoveAsideKeepsTheLastFewCopies) {
  EXPECT_TRUE(store.MoveAside("GameData").ok());  // nothing there: nothing to do
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(store.SetString("GameData", "bad " + std::to_string(i)));
    ASSERT_TRUE(store.MoveAside("GameData").ok());
    EXPECT_FALSE(store.HasKey("GameData"));
  }
  const std::string file = store.PathOf("GameData").string();
  EXPECT_EQ(test::ReadFile(file + ".bad1"), "bad 5");
  EXPECT_EQ(test::ReadFile(file + ".bad2"), "bad 4");
  EXPECT_EQ(test::ReadFile(file + ".bad3"), "bad 3");
  EXPECT_FALSE(fs::exists(file + ".bad4"));
  // A folder in the value's place moves aside too.
  fs::create_directory(store.PathOf("GameData"));
  EXPECT_TRUE(store.MoveAside("GameData").ok());
  EXPECT_TRUE(fs::is_directory(file + ".bad1"));
  EXPECT_EQ(test::ReadFile(file + ".bad2"), "bad 5");
}

}  // namespace
}  // namespace hue
