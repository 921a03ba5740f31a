#include "platform/services/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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

TEST_F(FileStoreTest, UnwritableFolderFailsTheWriteAndKeepsThePreviousValue) {
  ASSERT_TRUE(store.SetString("GameData", "previous"));
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  bool writable = ::access(dir.c_str(), W_OK) == 0;
  bool ok = writable || store.SetString("GameData", "next").ok();
  fs::permissions(dir, fs::perms::owner_all);
  if (writable) GTEST_SKIP() << "permissions do not bind this user; the full-disk test covers the failure";
  EXPECT_FALSE(ok);
  EXPECT_EQ(store.GetString("GameData"), "previous");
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

}  // namespace
}  // namespace hue
