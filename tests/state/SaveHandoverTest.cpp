// Two copies of the game on one save folder, and the record written off the frame thread.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/PlatformTypes.h"
#include "platform/core/World.h"
#include "platform/services/WriteBehindStore.h"
#include "state/GameData.h"
#include "testing/ServicesTestSupport.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

GameData Record(int32_t level, int32_t best, int32_t score = 0) {
  GameData d(false);
  d.LevelIdx = level;
  d.BestScore = best;
  d.MainScore = score;
  return d;
}

TEST(GameDataMerge, TheStoresMergeKeepsTheFurthestProgressOfBoth) {
  struct Case {
    const char* what;
    GameData stored, mine, expected;
  } cases[] = {
      {"this copy is ahead", Record(6, 50, 5), Record(7, 60, 10), Record(7, 60, 10)},
      {"the other copy is ahead: its level, this copy's score", Record(9, 625, 40), Record(5, 50, 10),
       Record(9, 625, 10)},
      {"ahead by level but behind on best", Record(5, 625), Record(6, 50, 30), Record(6, 625, 30)},
      {"same level, better best", Record(5, 625, 0), Record(5, 50, 45), Record(5, 625, 45)},
      {"the same level and best: this copy's score (a loss set it to 0)", Record(5, 50, 45), Record(5, 50, 0),
       Record(5, 50, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GameData::FromJson(GameData::MergeStored(c.stored.ToJson(), c.mine.ToJson())), c.expected);
  }
  // The switches are the ones the player set last, in this copy.
  GameData mine = Record(3, 0);
  mine.UseSound = false;
  GameData merged = GameData::FromJson(GameData::MergeStored(Record(8, 10).ToJson(), mine.ToJson()));
  EXPECT_EQ(merged.LevelIdx, 8);
  EXPECT_FALSE(merged.UseSound);
  // Text that is no record loses to one that is.
  EXPECT_EQ(GameData::MergeStored("{", mine.ToJson()), mine.ToJson());
  EXPECT_EQ(GameData::MergeStored(mine.ToJson(), "{"), mine.ToJson());
}

// A world that saves as the game does: a file store written by a thread of its own.
struct SavingWorld {
  std::unique_ptr<WriteBehindStore> store;
  std::unique_ptr<World> world;
  GameData data{false};
  explicit SavingWorld(const std::filesystem::path& dir) {
    RegisterPlatformTypes();
    store = std::make_unique<WriteBehindStore>(std::make_unique<FileStore>(dir));
    WorldConfig c;
    c.store = store.get();
    world = std::make_unique<World>(c);
    data.LoadData();
  }
  // As a level's end does; how it went comes back later, as in a frame.
  bool SaveAndSettle() {
    data.SaveData();
    store->Flush();
    data.CatchUpSaves();
    return !data.SavesFailing();
  }
  ~SavingWorld() {
    world.reset();
    store.reset();
  }
};

int LinesSaying(World& w, const std::string& words) {
  int n = 0;
  for (const Log::Line& l : w.log.lines) n += l.text.find(words) != std::string::npos;
  return n;
}

TEST(GameDataWriteBehind, FailuresCountEverySaveTheWriteCarriedLoggedOnceAndClearedByAGoodOne) {
  test::TempFolder tmp;
  SavingWorld s(tmp / "saves");
  ASSERT_TRUE(s.SaveAndSettle());
  auto& file = static_cast<FileStore&>(s.store->inner());
  file.failStep = [](FileStore::Step step) { return step == FileStore::Step::Write; };
  s.data.LevelIdx = 7;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.data.SaveData());  // queued: nothing known yet
  s.store->Flush();
  s.data.CatchUpSaves();
  EXPECT_EQ(s.data.saveHealth().failures, 3);
  EXPECT_TRUE(s.data.SavesFailing());
  EXPECT_FALSE(s.SaveAndSettle());
  EXPECT_EQ(s.data.saveHealth().failures, 4);
  EXPECT_EQ(LinesSaying(*s.world, "progress cannot be saved: could not write"), 1);
  EXPECT_EQ(FileStore(tmp / "saves").GetString("GameData"), GameData(false).ToJson());
  file.failStep = nullptr;
  EXPECT_TRUE(s.SaveAndSettle());
  EXPECT_EQ(GameData::FromJson(*FileStore(tmp / "saves").GetString("GameData")).LevelIdx, 7);
}

// One line between the test and a copy of the game in a process of its own.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Say(char c) { EXPECT_EQ(::write(fds_[1], &c, 1), 1); }
  char Hear() {
    char c = 0;
    return ::read(fds_[0], &c, 1) == 1 ? c : '?';
  }

 private:
  int fds_[2] = {-1, -1};
};

// Runs `play` in a process of its own; its exit code is what `play` returns.
pid_t Spawn(const std::function<int()>& play) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(play());
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(SaveHandover, ASecondCopyThatTakesTheLockKeepsTheFirstCopysProgress) {
  test::TempFolder tmp;
  const std::filesystem::path dir = tmp / "saves";
  {
    FileStore seed(dir);
    ASSERT_TRUE(seed.SetString("GameData", Record(5, 50).ToJson()));
  }
  Pipe toA, fromA, toB, fromB;
  // The first copy: saves (and so holds the folder), waits, plays on to level 9, quits.
  const pid_t a = Spawn([&] {
    SavingWorld s(dir);
    if (s.data.LevelIdx != 5) return 10;
    s.data.LevelIdx = 6;
    if (!s.SaveAndSettle()) return 11;
    fromA.Say('1');
    if (toA.Hear() != 'g') return 12;
    s.data.LevelIdx = 9;
    s.data.BestScore = 625;
    s.data.SaveData();
    return 0;  // quits: the writer's last write, then the lock goes with the process
  });
  ASSERT_EQ(fromA.Hear(), '1');
  // The second copy: started while the first plays, it read level 6, best 50.
  const pid_t b = Spawn([&] {
    SavingWorld s(dir);
    if (s.data.LevelIdx != 6 || s.data.BestScore != 50) return 20;
    s.data.MainScore = 5;
    if (s.SaveAndSettle()) return 21;  // the first copy holds the folder
    if (LinesSaying(*s.world, "another copy of the game is saving") != 1) return 22;
    fromB.Say('1');
    if (toB.Hear() != 'g') return 23;
    // The first copy has quit: this save takes the lock, and must not put level 6 back.
    s.data.MainScore = 10;
    s.data.UseSound = false;
    if (!s.SaveAndSettle()) return 24;
    // Playing on below the other copy's level lowers nothing either.
    s.data.LevelIdx = 7;
    s.data.BestScore = 60;
    if (!s.SaveAndSettle()) return 25;
    fromB.Say('2');
    return 0;
  });
  ASSERT_EQ(fromB.Hear(), '1');
  toA.Say('g');
  ASSERT_EQ(ExitCode(a), 0);
  toB.Say('g');
  ASSERT_EQ(fromB.Hear(), '2');
  ASSERT_EQ(ExitCode(b), 0);

  GameData onDisk = GameData::FromJson(*FileStore(dir).GetString("GameData"));
  EXPECT_EQ(onDisk.LevelIdx, 9);
  EXPECT_EQ(onDisk.BestScore, 625);
  EXPECT_FALSE(onDisk.UseSound);  // the copy still playing decides the switches
}

}  // namespace
}  // namespace hue
