/*
 * Checks how a game record turns into JSON text and back, and how loading and saving behave when
 * the stored text or the store itself fails. Records take no store as an argument, so a test that
 * loads or saves keeps a world alive first, and that world's store receives the text. Most of
 * these tests set failure switches or damaged text in a TestWorld's store, load, then compare the
 * record, the store's keys and the log. The final test swaps in a FileStore on a temporary folder,
 * to check what survives on disk between worlds.
 */
#include "state/GameData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testing/TestWorld.h"

namespace hue {
namespace {

// Compared character by character, so adding, renaming or reordering a stored member changes this
// text too. The adjacent raw strings join with nothing between them.
constexpr const char* kDefaultText =
    R"({"LevelIdx":1,"LastLevelIdx":0,"PlayedLevelIdx":[],"LastLevelStartColor":-1,"CoinCount":0,)"
    R"("MainScore":0,"BestScore":0,"UseSound":true,"UseVibrate":true})";

// Every field differs from its default, so a member that is skipped on saving, loading or
// resetting shows up in a comparison. The list holds a zero, a negative number and the largest
// 32-bit value.
GameData Played() {
  GameData d(false);
  d.LevelIdx = 17;
  d.LastLevelIdx = 4;
  d.PlayedLevelIdx = {5, 0, 3, -2, 2147483647};
  d.LastLevelStartColor = 2;
  d.CoinCount = 250;
  // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit an int
  // literal.
  d.MainScore = -2147483647 - 1;
  d.BestScore = 900;
  d.UseSound = false;
  d.UseVibrate = false;
  return d;
}

TEST(GameData, DefaultsAreStoredExactlyInDeclaredOrder) {
  test::TestWorld w;
  GameData d(false);
  EXPECT_EQ(d.ToJson(), kDefaultText);
  EXPECT_TRUE(d.SaveData());
  // GetString gives an optional, so a missing key compares unequal and fails the check without
  // being dereferenced.
  EXPECT_EQ(w.store.GetString("GameData"), std::string(kDefaultText));
}

TEST(GameData, StoredRecordReadsBackIdentically) {
  test::TestWorld w;
  GameData saved = Played();
  saved.SaveData();
  GameData loaded(false);
  // Seven entries against the five stored: a load that only wrote over the front of the list would
  // leave two nines behind.
  loaded.PlayedLevelIdx = {9, 9, 9, 9, 9, 9, 9};  // replaced, not merged
  loaded.LoadData();
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(loaded.PlayedLevelIdx, (std::vector<int32_t>{5, 0, 3, -2, 2147483647}));
  EXPECT_EQ(*w.store.GetString("GameData"),
            R"({"LevelIdx":17,"LastLevelIdx":4,"PlayedLevelIdx":[5,0,3,-2,2147483647],"LastLevelStartColor":2,)"
            R"("CoinCount":250,"MainScore":-2147483648,"BestScore":900,"UseSound":false,"UseVibrate":false})");
}

// A copy that takes over a record saved meanwhile elsewhere never moves progress back,
// whichever of the two got further.
TEST(GameData, TakingOverAStoredRecordKeepsTheFurthestProgress) {
  GameData ahead = Played();  // level 17, 250 coins, best 900, sound and vibration off
  GameData behind(false);
  behind.LevelIdx = 3;
  behind.LastLevelIdx = 1;
  behind.PlayedLevelIdx = {1};
  behind.LastLevelStartColor = 0;
  behind.CoinCount = 400;
  behind.MainScore = 12;
  behind.BestScore = 80;

  // The four level fields travel together from the record with the higher LevelIdx (17 against 3),
  // while coins and best score are each compared on their own. So the coins stay 400 although the
  // level comes from the other record.
  GameData mine = behind;
  mine.KeepFurthest(ahead);
  EXPECT_EQ(mine.LevelIdx, 17);
  EXPECT_EQ(mine.LastLevelIdx, 4);
  EXPECT_EQ(mine.PlayedLevelIdx, ahead.PlayedLevelIdx);
  EXPECT_EQ(mine.LastLevelStartColor, 2);
  EXPECT_EQ(mine.CoinCount, 400);
  EXPECT_EQ(mine.BestScore, 900);
  EXPECT_EQ(mine.MainScore, 12);  // this copy's score and settings stay
  EXPECT_TRUE(mine.UseSound);
  EXPECT_TRUE(mine.UseVibrate);

  // The same pair the other way round: the lower record gives only its 400 coins, and its list {1}
  // is not merged in.
  mine = ahead;
  mine.KeepFurthest(behind);
  EXPECT_EQ(mine.LevelIdx, 17);
  EXPECT_EQ(mine.PlayedLevelIdx, ahead.PlayedLevelIdx);
  EXPECT_EQ(mine.CoinCount, 400);
  EXPECT_EQ(mine.BestScore, 900);
  EXPECT_FALSE(mine.UseSound);
}

TEST(GameData, NoStoredRecordChangesNothing) {
  test::TestWorld w;
  GameData d = Played();
  d.LoadData();
  // With no record the fields keep their present values; text that cannot be read resets them to
  // defaults instead.
  EXPECT_EQ(d, Played());
  EXPECT_EQ(w.store.writes, 0);
}

TEST(GameData, MainIsSetByConstructionAndForgottenWithItsRecordOrTheWorld) {
  test::TestWorld w;
  EXPECT_EQ(GameData::Main.get(), nullptr);
  GameData::Save();  // no record yet: nothing happens
  GameData::Load();
  EXPECT_FALSE(w.store.HasKey("GameData"));
  {
    GameData plain(false);
    EXPECT_EQ(GameData::Main.get(), nullptr);
    GameData main(true);
    EXPECT_EQ(GameData::Main.get(), &main);
    GameData copy = main;  // a copy is just a record
    EXPECT_EQ(GameData::Main.get(), &main);
    EXPECT_EQ(copy, main);
    main.BestScore = 12;
    GameData::Save();
    EXPECT_EQ(GameData::FromJson(*w.store.GetString("GameData")).BestScore, 12);
  }
  // Leaving the block destroyed the registered record, which must clear Main or it would dangle.
  EXPECT_EQ(GameData::Main.get(), nullptr);

  // Allocated on the heap so that it survives the reset; its destructor then runs when Main is
  // already null.
  auto* outlivesWorld = new GameData(true);
  w.Reset();
  EXPECT_EQ(GameData::Main.get(), nullptr);
  delete outlivesWorld;
}

TEST(GameData, UnreadableStoredTextKeepsDefaults) {
  struct Case {
    const char* what;
    std::string text;
    GameData expected;
  };
  // Builds an expected record from the defaults plus one change. The parameter is auto because
  // each lambda has its own type.
  auto with = [](auto change) {
    GameData d(false);
    change(d);
    return d;
  };
  const GameData defaults(false);
  std::vector<Case> cases = {
      {"empty text", "", defaults},
      {"not JSON", "level 12, sound off", defaults},
      {"truncated", R"({"LevelIdx":12,"UseSound":fal)", defaults},
      {"an array", "[12,0,[],-1,0,0,0,false,false]", defaults},
      {"a number", "12", defaults},
      {"a string", R"("GameData")", defaults},
      {"null", "null", defaults},
      {"number too large for JSON", R"({"LevelIdx":1e999})", defaults},
      {"deeply nested", std::string(100000, '['), defaults},
      {"empty object", "{}", defaults},
      {"only some members", R"({"LevelIdx":12,"UseSound":false})", with([](GameData& d) {
         d.LevelIdx = 12;
         d.UseSound = false;
       })},
      {"unknown members ignored", R"({"Gems":3,"LevelIdx":4,"Extra":{"a":[1]}})",
       with([](GameData& d) { d.LevelIdx = 4; })},
      {"wrong member types", R"({"LevelIdx":"12","UseSound":0,"UseVibrate":null,"PlayedLevelIdx":{},"CoinCount":true})",
       defaults},
      {"integers beyond 32 bits",
       R"({"LevelIdx":2147483648,"CoinCount":-2147483649,"BestScore":18446744073709551615,"MainScore":7})",
       with([](GameData& d) { d.MainScore = 7; })},
      {"non-integer numbers (3.0 is the integer 3)", R"({"LevelIdx":2.5,"LastLevelIdx":3.0,"BestScore":40})",
       with([](GameData& d) {
         d.LastLevelIdx = 3;
         d.BestScore = 40;
       })},
      {"one bad list entry", R"({"PlayedLevelIdx":[1,2,"3"],"LastLevelIdx":2})",
       with([](GameData& d) { d.LastLevelIdx = 2; })},
      {"list entry beyond 32 bits", R"({"PlayedLevelIdx":[1,4294967296]})", defaults},
      {"nested list entry", R"({"PlayedLevelIdx":[1,[2]]})", defaults},
  };
  test::TestWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(w.store.SetString("GameData", c.text));
    // Starting from a played record proves that members absent from the text are reset: "{}" must
    // give the defaults, not level 17.
    GameData d = Played();
    d.LoadData();
    EXPECT_EQ(d, c.expected);
  }
}

TEST(GameData, EveryCutOfAStoredRecordLoadsWithoutHarm) {
  const std::string full = Played().ToJson();
  // Every proper prefix lacks the closing brace, so it is invalid as a whole. Even a cut after a
  // complete LevelIdx of 17 must yield level 1, not a half-filled record.
  for (size_t n = 0; n < full.size(); ++n) {
    GameData d = GameData::FromJson(full.substr(0, n));
    EXPECT_EQ(d, GameData(false)) << n;
  }
  EXPECT_EQ(GameData::FromJson(full), Played());
}

// Counts lines, not occurrences: a line holding the words twice adds one.
int LogLinesWith(World& w, const std::string& words) {
  int n = 0;
  for (const Log::Line& l : w.log.lines) n += l.text.find(words) != std::string::npos;
  return n;
}

TEST(GameData, UnreadableRecordIsMovedAsideBeforeTheDefaultsAreSaved) {
  // The smallest record of each kind that was once silently replaced by the defaults.
  struct Case {
    const char* what;
    std::string text;
    // When set, reading fails with this message although the text is sound; the record must still
    // be kept aside.
    std::optional<std::string> readError;
    const char* said;
  } cases[] = {
      {"read error", Played().ToJson(), "permission denied", "permission denied"},
      {"not JSON", R"({"LevelIdx":7,"BestScore":450)", std::nullopt, "not valid JSON"},
      {"not an object", "7", std::nullopt, "not a JSON object"},
      {"nested past the limit", std::string(129, '[') + std::string(129, ']'), std::nullopt, "nested too deeply"},
      {"larger than a record can be", R"({"PlayedLevelIdx":[)" + std::string(70000, '1') + "]}", std::nullopt,
       "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so the aside copy gets number 1 again and the log counts start
    // from zero.
    test::TestWorld w;
    ASSERT_TRUE(w.store.SetString("GameData", c.text));
    w.store.failReads = c.readError;
    GameData d = Played();
    d.LoadData();
    // Reads must work again before the checks below can look at the store.
    w.store.failReads.reset();
    EXPECT_EQ(d, GameData(false));
    EXPECT_FALSE(w.store.HasKey("GameData"));
    EXPECT_EQ(w.store.GetString(KeyValueStore::AsideKey("GameData", 1)), c.text);
    EXPECT_EQ(LogLinesWith(*w, "the saved record is damaged: it cannot be read"), 1);
    EXPECT_EQ(LogLinesWith(*w, c.said), 1);
    EXPECT_TRUE(d.SaveData());
    EXPECT_FALSE(d.SavesFailing());
    // The save wrote the defaults under the main key; the aside copy must still hold the original
    // text.
    EXPECT_EQ(w.store.GetString(KeyValueStore::AsideKey("GameData", 1)), c.text);
  }
}

TEST(GameData, AMemberOfTheWrongTypeOrOutOfRangeKeepsTheRecordAsideAndTheOtherMembers) {
  // Each of these once reset the whole record to level 1 and saved over it without a word.
  struct Case {
    const char* what;
    const char* member;  // as stored
    bool bad;
    int32_t level;  // as read
  } cases[] = {
      {"a whole number written as a float", "7.0", false, 7},
      {"a negative one", "-3.0", false, -3},
      {"a fraction", "7.5", true, 1},
      {"a string", R"("7")", true, 1},
      {"2^31", "2147483648", true, 1},
      {"below -2^31", "-2147483649", true, 1},
      {"1e300", "1e300", true, 1},
      {"null", "null", true, 1},
      {"true", "true", true, 1},
      {"an object", "{}", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld w;
    const std::string text = std::string(R"({"LevelIdx":)") + c.member + R"(,"BestScore":625,"UseSound":false})";
    ASSERT_TRUE(w.store.SetString("GameData", text));
    GameData d(false);
    d.LoadData();
    EXPECT_EQ(d.LevelIdx, c.level);
    EXPECT_EQ(d.BestScore, 625);
    EXPECT_FALSE(d.UseSound);
    // A readable record stays under its key. A damaged one has moved, so the key is empty until
    // the next save.
    EXPECT_EQ(w.store.HasKey("GameData"), !c.bad);
    const std::optional<std::string> aside = w.store.GetString(KeyValueStore::AsideKey("GameData", 1));
    EXPECT_EQ(aside, c.bad ? std::optional<std::string>(text) : std::nullopt);
    EXPECT_EQ(LogLinesWith(*w, "the saved record is damaged: a member cannot be read (LevelIdx takes its default)"),
              c.bad ? 1 : 0);
    ASSERT_TRUE(d.SaveData());
    EXPECT_EQ(w.store.GetString(KeyValueStore::AsideKey("GameData", 1)), aside);
    // The good members pass through the load into the new record: a LevelIdx of 7.5 costs the
    // level, while the best score of 625 survives.
    EXPECT_EQ(GameData::FromJson(*w.store.GetString("GameData")).BestScore, 625);
  }
  // Several bad members are named together, once; a bad list entry spoils the list only.
  test::TestWorld w;
  ASSERT_TRUE(w.store.SetString("GameData", R"({"LevelIdx":4,"PlayedLevelIdx":[1,"2"],"UseVibrate":0})"));
  GameData d(false);
  d.LoadData();
  EXPECT_EQ(d.LevelIdx, 4);
  EXPECT_TRUE(d.PlayedLevelIdx.empty());
  EXPECT_TRUE(d.UseVibrate);
  EXPECT_EQ(LogLinesWith(*w, "a member cannot be read (PlayedLevelIdx, UseVibrate take their defaults)"), 1);
  // Two bad members still make one line in total.
  EXPECT_EQ(w->log.lines.size(), 1u);
}

TEST(GameData, RecordThatCannotBeMovedAsideIsNeverSavedOver) {
  test::TestWorld w;
  ASSERT_TRUE(w.store.SetString("GameData", "{"));
  w.store.failMoves = "read-only folder";
  GameData d(false);
  d.LoadData();
  EXPECT_EQ(d, GameData(false));
  // Already true before any save is tried: the failed move leaves "{" as the only copy, so saving
  // is blocked from here on.
  EXPECT_TRUE(d.SavesFailing());
  d.LevelIdx = 2;
  EXPECT_FALSE(d.SaveData());
  EXPECT_FALSE(d.SaveData());
  EXPECT_EQ(w.store.GetString("GameData"), "{");
  // Counts the two refused saves, not the failed move, whose reason is logged just once.
  EXPECT_EQ(d.saveHealth().failures, 2);
  EXPECT_EQ(LogLinesWith(*w, "read-only folder"), 1);
}

TEST(GameData, FailedSavesAreCountedLoggedOnceAndClearedByAGoodOne) {
  test::TestWorld w;
  GameData d(false);
  ASSERT_TRUE(d.SaveData());
  w.store.failWrites = "no space left on device";
  d.LevelIdx = 7;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(d.SaveData());
  EXPECT_EQ(d.saveHealth().failures, 3);
  EXPECT_TRUE(d.SavesFailing());
  EXPECT_EQ(LogLinesWith(*w, "progress cannot be saved: no space left on device"), 1);
  // Failed writes leave the earlier record whole, still at level 1.
  EXPECT_EQ(GameData::FromJson(*w.store.GetString("GameData")).LevelIdx, 1);
  w.store.failWrites.reset();
  EXPECT_TRUE(d.SaveData());
  EXPECT_FALSE(d.SavesFailing());
  // The count is a running total that a good save does not reset; SavesFailing tells the present
  // state.
  EXPECT_EQ(d.saveHealth().failures, 3);
  EXPECT_EQ(GameData::FromJson(*w.store.GetString("GameData")).LevelIdx, 7);
}

// A folder for one test's FileStore, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gamedata-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. On failure
    // the path stays empty, which the test checks before using it.
    path_ = mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
  }
  ~TempDir() {
    // With an error code remove_all reports failure through it rather than throwing a filesystem
    // error from a destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(GameData, InterruptedSaveLeavesThePreviousRecord) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  FileStore store(dir.path());
  WorldConfig config;
  // The config holds a pointer, so the store is declared before every world that uses it and
  // outlives them.
  config.store = &store;

  GameData old(false);
  old.LevelIdx = 6;
  old.PlayedLevelIdx = {2, 1};
  GameData next = Played();
  const std::string nextText = next.ToJson();
  const auto target = store.PathOf("GameData");
  // The side file's name is the record's full file name with ".tmp" added, extension included.
  auto tmp = target;
  tmp += ".tmp";
  {
    // The block ends this world before the next begins, so later loads must find the record on
    // disk.
    World world(config);
    ASSERT_TRUE(old.SaveData());
  }
  // A crash while the new record was being written leaves part of it in the side file.
  for (size_t cut = 0; cut < nextText.size(); cut += 7) {
    { std::ofstream(tmp, std::ios::binary | std::ios::trunc) << nextText.substr(0, cut); }
    // The stream above is a temporary that closes at the end of its statement, so the partial text
    // is in the file before this world loads. The first cut is an empty side file.
    World world(config);
    GameData d(false);
    d.LoadData();
    ASSERT_EQ(d, old) << cut;
  }
  // A temporary folder left where the side file was stops no save.
  std::filesystem::remove(tmp);
  // The leftover file had to go first, since a directory cannot be created where a file has the
  // same name.
  std::filesystem::create_directory(tmp);
  {
    World world(config);
    EXPECT_TRUE(next.SaveData());
  }
  World world(config);
  GameData d(false);
  d.LoadData();
  EXPECT_EQ(d, next);
}

}  // namespace
}  // namespace hue
