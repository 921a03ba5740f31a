/*
 * Drives LevelManager through its saved record and checks which level it builds, what it remembers
 * and when it saves. A typical test writes a GameData record with StoreRecord, builds the scene
 * and calls Restart, where true moves on to the next level and false rebuilds the current one.
 * Results are read from the name of the built template, from the live record in GameData::Main and
 * from the stored copy. A record has to be stored before the build, because the build reads it and
 * writes it back. Other tests cover the start of play, the menus, the score and the guard list.
 */
#include "flow/LevelManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "LevelFixture.h"
#include "crowd/Ally.h"

namespace hue {

namespace {

using test::LevelFixture;

class LevelManagerTest : public LevelFixture {
 protected:
  // A figure standing outside the level (not a guard of its own accord), so that only the
  // registry decides whether it is still counted.
  Ally* Guard(const char* name) { return w->CreateObject(name).AddComponent<Ally>(); }
  // Copies the handles out in list order, so that comparing whole vectors checks order and
  // duplicates as well as membership.
  std::vector<Ally*> Registered() const {
    std::vector<Ally*> out;
    for (const Handle<Ally>& g : lm->Guards) out.push_back(g.get());
    return out;
  }
};

// Level numbers count from 1 while templates count from 0, so saved level 2 gives S1. The saved
// colour index 1 picks SprayColors[1] directly.
TEST_F(LevelManagerTest, CreationSetsUpAndBuildsTheSavedLevelInThePuzzlePhase) {
  GameData d;
  d.LevelIdx = 2;
  d.CoinCount = 17;
  d.LastLevelStartColor = 1;
  StoreRecord(d);
  Build();

  EXPECT_EQ(LevelManager::Instance.get(), lm);
  EXPECT_EQ(Player::Main.get(), player);
  ASSERT_NE(GameData::Main.get(), nullptr);
  EXPECT_EQ(lm->SManager.get(), combiner);
  EXPECT_EQ(Built(), "S1");
  EXPECT_EQ(levelLabel->text, "Level 2");
  EXPECT_EQ(coinLabel->text, "17");
  EXPECT_FALSE(lm->ReadyToPlay);
  EXPECT_FALSE(lm->LevelEnded);
  EXPECT_FLOAT_EQ(progress->fillAmount, 0);
  for (SceneObject* m : {mainMenu, inGameMenu, winMenu, gameOverMenu}) EXPECT_FALSE(m->activeSelf());
  EXPECT_TRUE(combiner->gameObject().activeSelf());
  EXPECT_TRUE(spraySound->mute);
  EXPECT_FLOAT_EQ(spraySound->volume, 0);
  EXPECT_EQ(player->SprayColor, lm->SprayColors[1]);
  EXPECT_EQ(w.store.writes, 1);  // the build is a save point
}

// The removal is checked right after AddComponent, with no step in between, so the second
// controller has to give way while it is being created and leave the first one's Instance and
// level alone.
TEST_F(LevelManagerTest, ASecondControllerRemovesItselfAndBuildsNothing) {
  Build();
  SceneObject* level = lm->currentLevel();
  SceneObject& other = w->CreateObject("Another");
  auto* second = other.AddComponent<LevelManager>();
  EXPECT_TRUE(other.destroying());
  EXPECT_EQ(LevelManager::Instance.get(), lm);
  EXPECT_EQ(second->currentLevel(), nullptr);
  EXPECT_EQ(lm->currentLevel(), level);
}

// Two static levels and a pool of three, from a first start: new levels in order, then
// at random; every replay rebuilds what the level was and keeps the memory.
TEST_F(LevelManagerTest, LevelSequenceAcrossNewLevelsAndReplays) {
  // The order after level 5 depends on the random seed, so the whole sequence runs under several
  // of them.
  for (uint64_t seed : {1u, 7u, 42u, 99u, 1234u}) {
    SCOPED_TRACE(seed);
    // The store outlives w.Reset. Without this deletion the next seed would carry on from the
    // previous seed's level 14 instead of a first start.
    w.store.DeleteKey(GameData::kKey);
    w.Reset(seed);
    Build();
    std::vector<std::string> expected = {"S0", "S1", "P0", "P1", "P2"};
    // Static levels leave LastLevelIdx at 0. From level 3 on it holds the pool index: P0, P1 and
    // P2 give 0, 1 and 2.
    std::vector<int> expectedLast = {0, 0, 0, 1, 2};
    for (size_t level = 0; level < expected.size(); ++level) {
      if (level > 0) lm->Restart(true);
      EXPECT_EQ(Built(), expected[level]) << "level " << level + 1;
      EXPECT_EQ(GameData::Main->LastLevelIdx, expectedLast[level]);
      // A copy by value, since the restart below works on the live record and a reference would
      // compare it with itself.
      GameData before = *GameData::Main;
      lm->Restart(false);
      EXPECT_EQ(Built(), expected[level]) << "replay of level " << level + 1;
      EXPECT_EQ(GameData::Main->LastLevelIdx, before.LastLevelIdx);
      EXPECT_EQ(GameData::Main->PlayedLevelIdx, before.PlayedLevelIdx);
    }
    // Three cycles of random levels: each uses the pool once, never the same twice running.
    std::string previous = "P2";
    // The ordered pass ended on P2, so the first random draw may not be P2. The same ban holds
    // across the border between two cycles.
    for (int cycle = 0; cycle < 3; ++cycle) {
      std::set<std::string> seen;
      for (int i = 0; i < 3; ++i) {
        lm->Restart(true);
        std::string built = Built();
        EXPECT_NE(built, previous);
        seen.insert(built);
        EXPECT_EQ("P" + std::to_string(GameData::Main->LastLevelIdx), built);
        // The memory of played indices is cleared when the third one completes the pool, so at
        // most two are ever seen here.
        EXPECT_LE(GameData::Main->PlayedLevelIdx.size(), 2u);
        lm->Restart(false);
        EXPECT_EQ(Built(), built);
        previous = built;
      }
      EXPECT_EQ(seen.size(), 3u) << "cycle " << cycle;
    }
    // Starts at 1, gains 4 in the ordered part and 9 in the three cycles: 14. The replays in
    // between add nothing.
    EXPECT_EQ(GameData::Main->LevelIdx, 14);
  }
}

// The fields level, last and played go into the saved record; built and the three After fields are
// what the launch must produce from it.
struct RecordCase {
  const char* what;
  int level;
  int last;
  std::vector<int32_t> played;
  const char* built;
  int levelAfter;
  int lastAfter;
  std::vector<int32_t> playedAfter;
};

// A program start replays the saved level: (saved record) -> template built and memory after.
TEST_F(LevelManagerTest, StartBuildsTheTemplateTheSavedRecordNames) {
  // With two static levels and a pool of three, level 4 is pool index 4 - 2 - 1 = 1, so P1 is
  // built and the saved 0 becomes 1. From level 6 on the saved index decides, limited to 0..2: 7
  // becomes 2 and -4 becomes 0. Levels below 1 become level 1, and a static level leaves the index
  // as it was.
  const std::vector<RecordCase> cases = {
      {"first static", 1, 0, {}, "S0", 1, 0, {}},
      {"second static", 2, 0, {}, "S1", 2, 0, {}},
      {"ordered pool pass", 4, 0, {}, "P1", 4, 1, {}},
      {"last of the ordered pass", 5, 0, {}, "P2", 5, 2, {}},
      {"random level", 9, 1, {0, 1}, "P1", 9, 1, {0, 1}},
      {"random level, fresh cycle", 12, 2, {}, "P2", 12, 2, {}},
      {"index from a longer pool", 9, 7, {0}, "P2", 9, 2, {0}},
      {"negative index", 9, -4, {}, "P0", 9, 0, {}},
      {"level 0", 0, 0, {}, "S0", 1, 0, {}},
      {"negative level", -3, 2, {}, "S0", 1, 2, {}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameData d;
    d.LevelIdx = c.level;
    d.LastLevelIdx = c.last;
    d.PlayedLevelIdx = c.played;
    StoreRecord(d);
    Relaunch();
    EXPECT_EQ(Built(), c.built);
    // Read back from the store, so a corrected value has to be saved, not just used for the build.
    GameData after = Stored();
    EXPECT_EQ(after.LevelIdx, c.levelAfter);
    EXPECT_EQ(after.LastLevelIdx, c.lastAfter);
    EXPECT_EQ(after.PlayedLevelIdx, c.playedAfter);
    EXPECT_EQ(levelLabel->text, "Level " + std::to_string(c.levelAfter));
  }
}

// The next level after a saved record, where the random part must pick.
TEST_F(LevelManagerTest, NextRandomLevelFromASavedRecord) {
  struct Case {
    const char* what;
    int last;
    std::vector<int32_t> played;
    std::set<std::string> allowed;
    std::vector<int32_t> playedAfterWithout;  // the cycle after, before the new index
  };
  // Candidates are the pool without the played indices and the last one. For {5, 0, 0, -1} with
  // last 1, the entries 5 and -1 lie outside the pool and the second 0 is a repeat, which leaves
  // {0} and only P2 to draw. For {0, 2} with last 1 nothing is left, so the memory empties and
  // only P1 stays barred.
  const std::vector<Case> cases = {
      {"after the ordered pass", 2, {}, {"P0", "P1"}, {}},
      {"one left in the cycle", 1, {0, 1}, {"P2"}, {0, 1}},
      {"entries the pool lacks are dropped", 1, {5, 0, 0, -1}, {"P2"}, {0}},
      {"a memory that rules out everything starts a new cycle", 1, {0, 2}, {"P0", "P2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint64_t seed : {3u, 11u, 2024u}) {
      GameData d;
      d.LevelIdx = 8;
      d.LastLevelIdx = c.last;
      d.PlayedLevelIdx = c.played;
      StoreRecord(d);
      w.Reset(seed);
      Build();
      // The build has replayed level 8; this call is the first to draw a new one.
      lm->Restart(true);
      EXPECT_EQ(GameData::Main->LevelIdx, 9);
      EXPECT_TRUE(c.allowed.count(Built())) << Built();
      std::vector<int32_t> played = c.playedAfterWithout;
      played.push_back(GameData::Main->LastLevelIdx);
      // Mirrors the end of a cycle: {0, 1} plus 2 fills the pool of three and is saved as empty,
      // while {0} plus 2 stays {0, 2}.
      if (played.size() >= 3) played.clear();
      EXPECT_EQ(Stored().PlayedLevelIdx, played);
    }
  }
}

// The level number still advances, from 7 to 8 on the label, while the last index and the played
// list stay as saved, so normal play can resume from them.
TEST_F(LevelManagerTest, DebugLevelReplacesEveryLevelAndLeavesTheMemory) {
  GameData d;
  d.LevelIdx = 7;
  d.LastLevelIdx = 1;
  d.PlayedLevelIdx = {1};
  StoreRecord(d);
  BuildWith({{1, 0, 0, 1}}, {Level("S0")}, {Level("P0"), Level("P1")}, Level("Debug"));
  EXPECT_EQ(Built(), "Debug");
  lm->Restart(true);
  EXPECT_EQ(Built(), "Debug");
  EXPECT_EQ(levelLabel->text, "Level 8");
  lm->Restart(false);
  EXPECT_EQ(Built(), "Debug");
  EXPECT_EQ(Stored().LastLevelIdx, 1);
  EXPECT_EQ(Stored().PlayedLevelIdx, std::vector<int32_t>{1});
}

TEST_F(LevelManagerTest, StartColourIsKeptOnReplaysAndDrawnForNewLevels) {
  Build(2, 3, 4);
  const int first = GameData::Main->LastLevelStartColor;
  ASSERT_GE(first, 0);
  ASSERT_LT(first, 4);
  EXPECT_EQ(player->SprayColor, lm->SprayColors[static_cast<size_t>(first)]);
  EXPECT_EQ(Stored().LastLevelStartColor, first);

  lm->Restart(false);
  EXPECT_EQ(GameData::Main->LastLevelStartColor, first);
  Relaunch(2, 3, 4);
  EXPECT_EQ(player->SprayColor, lm->SprayColors[static_cast<size_t>(first)]);

  std::set<int> drawn;
  // Forty draws make a missing colour very unlikely: for an even draw the chance is about 4 ×
  // 0.75^40, or 0.00004.
  for (int i = 0; i < 40; ++i) {
    lm->Restart(true);
    int c = GameData::Main->LastLevelStartColor;
    ASSERT_GE(c, 0);
    ASSERT_LT(c, 4);
    EXPECT_EQ(player->SprayColor, lm->SprayColors[static_cast<size_t>(c)]);
    drawn.insert(c);
  }
  EXPECT_EQ(drawn.size(), 4u);
}

// Index 5 in a list of three colours is limited to 2 for the spray only. The record keeps 5, so a
// longer list would find its old colour again.
TEST_F(LevelManagerTest, AShortenedColourListReplaysItsLastColourAndKeepsTheRecord) {
  GameData d;
  d.LastLevelStartColor = 5;
  StoreRecord(d);
  Build(2, 3, 3);
  EXPECT_EQ(player->SprayColor, lm->SprayColors[2]);
  EXPECT_EQ(Stored().LastLevelStartColor, 5);
}

// With a single colour a new level has to be able to repeat the last one, as index 0 is the only
// valid draw.
TEST_F(LevelManagerTest, OneColourStartsEveryLevel) {
  Build(2, 3, 1);
  lm->Restart(true);
  EXPECT_EQ(GameData::Main->LastLevelStartColor, 0);
  EXPECT_EQ(player->SprayColor, lm->SprayColors[0]);
}

// The last choice takes two of n + 1 equal shares: for n = 3 that is 1/4, 1/4 and 2/4. No choices
// give -1, which callers must not use as an index.
TEST_F(LevelManagerTest, DoubledLastDrawWeighsTheLastChoiceTwice) {
  Random r(77);
  EXPECT_EQ(LevelManager::DrawWithDoubledLast(r, 0), -1);
  EXPECT_EQ(LevelManager::DrawWithDoubledLast(r, 1), 0);
  const int n = 3, draws = 40000;
  int counts[n] = {};
  for (int i = 0; i < draws; ++i) {
    int k = LevelManager::DrawWithDoubledLast(r, n);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, n);
    ++counts[k];
  }
  // At 40000 draws the standard deviation of a share is at most 0.0025, so the tolerance of 0.015
  // is about six of them.
  EXPECT_NEAR(counts[0] / double(draws), 0.25, 0.015);
  EXPECT_NEAR(counts[1] / double(draws), 0.25, 0.015);
  EXPECT_NEAR(counts[2] / double(draws), 0.5, 0.015);
}

TEST_F(LevelManagerTest, StartGameSetsThePowerFromThePuzzleAndShowsTheMainMenu) {
  Build();
  // Power is the output divided by 25 and limited to 0..2: 10 gives 0.4, 80 would give 3.2 and is
  // cut to 2, and -7 gives 0.
  const std::pair<int, float> cases[] = {{10, 0.4f}, {25, 1}, {50, 2}, {80, 2}, {0, 0}, {-7, 0}, {1, 0.04f}};
  for (auto [output, power] : cases) {
    SCOPED_TRACE(output);
    lm->Restart(false);
    // Switched off first, so that the check below proves StartGame turns the canvas on.
    canvas->SetActive(false);
    combiner->CurrentOutput = output;
    lm->StartGame();
    EXPECT_FLOAT_EQ(player->SprayPower, power);
    EXPECT_TRUE(lm->ReadyToPlay);
    EXPECT_FALSE(combiner->gameObject().activeSelf());
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_TRUE(mainMenu->activeSelf());
    for (SceneObject* m : {inGameMenu, winMenu, gameOverMenu}) EXPECT_FALSE(m->activeSelf());
  }
}

TEST_F(LevelManagerTest, ShowMenuLeavesOnlyTheOneAsked) {
  Build();
  lm->ShowMenu(winMenu);
  lm->ShowMenu(gameOverMenu);
  EXPECT_TRUE(gameOverMenu->activeSelf());
  for (SceneObject* m : {mainMenu, inGameMenu, winMenu}) EXPECT_FALSE(m->activeSelf());
  lm->SetLevelProgress(0.25f);
  EXPECT_FLOAT_EQ(progress->fillAmount, 0.25f);
}

TEST_F(LevelManagerTest, AddScoreSavesEveryTime) {
  GameData d;
  d.MainScore = 3;
  StoreRecord(d);
  Build();
  // The build has already saved once; zeroing the counter leaves just the score's own writes, five
  // for 3 + 5 × 5 = 28.
  w.store.writes = 0;
  for (int i = 0; i < 5; ++i) lm->AddScore(5);
  EXPECT_EQ(GameData::Main->MainScore, 28);
  EXPECT_EQ(w.store.writes, 5);
  EXPECT_EQ(Stored().MainScore, 28);
}

// The record is written at the end of every restart and at every score, and nowhere
// else in the level controller: a level started and played to the puzzle writes once.
TEST_F(LevelManagerTest, SavePointsAreTheRestartsAndTheScore) {
  Build();
  EXPECT_EQ(w.store.writes, 1);
  lm->StartGame();
  lm->ShowMenu(inGameMenu);
  lm->SetLevelProgress(0.5f);
  w.Step(3);
  EXPECT_EQ(w.store.writes, 1);
  lm->Restart(true);
  EXPECT_EQ(w.store.writes, 2);
  EXPECT_EQ(Stored(), *GameData::Main);
  lm->Restart(false);
  EXPECT_EQ(w.store.writes, 3);
  lm->AddScore(5);
  EXPECT_EQ(w.store.writes, 4);
}

TEST_F(LevelManagerTest, GuardRegistryKeepsEachGuardOnceAndDropsTheGone) {
  Build();
  EXPECT_TRUE(lm->Guards.empty());
  EXPECT_EQ(lm->GetRandomGuards(), nullptr);
  lm->AddGuards(nullptr);
  lm->RemoveGuard(nullptr);
  EXPECT_TRUE(lm->Guards.empty());

  Ally* a = Guard("A");
  Ally* b = Guard("B");
  Ally* c = Guard("C");
  Ally* d = Guard("D");
  // Repeated adds of a and b are ignored, and each guard keeps the place of its first add.
  for (Ally* g : {a, b, a, c, d, b}) lm->AddGuards(g);
  EXPECT_EQ(Registered(), (std::vector<Ally*>{a, b, c, d}));

  // A guard that is gone still counts until the next removal drops it, whoever it names.
  w->Destroy(b->gameObject());
  w.Step();
  EXPECT_EQ(lm->Guards.size(), 4u);
  // The stranger was never registered, so this call removes nobody by name and only sweeps out the
  // destroyed b.
  lm->RemoveGuard(Guard("Stranger"));
  EXPECT_EQ(Registered(), (std::vector<Ally*>{a, c, d}));
  lm->RemoveGuard(c);
  EXPECT_EQ(Registered(), (std::vector<Ally*>{a, d}));
  // Removing a guard that has already left the list changes nothing.
  lm->RemoveGuard(c);
  EXPECT_EQ(Registered(), (std::vector<Ally*>{a, d}));
}

// Guards left standing when a level ends belong to that level: neither the next level
// nor a replay sees them, even while their figures are still around.
TEST_F(LevelManagerTest, ALevelBuildEmptiesTheGuardRegistry) {
  Build();
  for (bool newGame : {false, true}) {
    SCOPED_TRACE(newGame ? "next level" : "replay");
    lm->AddGuards(Guard("Left"));
    lm->AddGuards(Guard("Right"));
    // Makes sure the list is filled first, so that finding it empty below can only be the
    // restart's doing.
    ASSERT_EQ(lm->Guards.size(), 2u);
    lm->Restart(newGame);
    EXPECT_TRUE(lm->Guards.empty());
    EXPECT_EQ(lm->GetRandomGuards(), nullptr);
  }
}

TEST_F(LevelManagerTest, RandomGuardIsTheLastTwiceAsOften) {
  Build();
  Ally* only = Guard("Only");
  lm->AddGuards(only);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(lm->GetRandomGuards(), only);

  // The lone guard has to leave first, or it would share in the draw and upset the expected
  // shares.
  lm->RemoveGuard(only);
  const std::vector<Ally*> guards = {Guard("First"), Guard("Second"), Guard("Third")};
  for (Ally* g : guards) lm->AddGuards(g);
  const int draws = 40000;
  std::vector<int> counts(guards.size());
  for (int i = 0; i < draws; ++i) {
    Ally* g = lm->GetRandomGuards();
    auto at = std::find(guards.begin(), guards.end(), g);
    ASSERT_NE(at, guards.end());
    ++counts[static_cast<size_t>(at - guards.begin())];
  }
  EXPECT_NEAR(counts[0] / double(draws), 0.25, 0.015);
  EXPECT_NEAR(counts[1] / double(draws), 0.25, 0.015);
  EXPECT_NEAR(counts[2] / double(draws), 0.5, 0.015);
}

}  // namespace
}  // namespace hue
