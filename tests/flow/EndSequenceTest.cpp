// The win and loss sequences of the level controller, and the finish line's filter.
#include <gtest/gtest.h>

#include <string>

#include "flow/FinishLine.h"
#include "flow/LevelFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"

namespace hue::test {
namespace {

// Adds score and best labels to the level fixture and counts finished events and store writes, so
// a test can tell one end sequence from two.
class EndSequenceTest : public LevelFixture {
 protected:
  void BuildWithScore(int32_t score, int32_t best) {
    GameData d;
    d.MainScore = score;
    d.BestScore = best;
    d.LevelIdx = 3;
    StoreRecord(d);
    // The record has to be stored before the build for the level to start from it; its level 3 is
    // the "3" expected in the events.
    Build();
    for (Text** t : {&scoreLabel, &winScore, &bestLabel, &winBest})
      *t = w->CreateObject("Label", &canvas->transform()).AddComponent<Text>();
    lm->MainScoreText = {scoreLabel, winScore};
    lm->BestScoreText = {bestLabel, winBest};
    lm->StartGame();
    w.Step();
    // Taken after the start and one step, so writes made while setting up do not count.
    writes = w.store.writes;
  }
  int Finished() const {
    int n = 0;
    for (const auto& e : w.analytics.events) n += e.name == "game_finished";
    return n;
  }
  // Reads the newest event whatever its name, so it must be called when the list is not empty and
  // the finished event came last.
  const Json& LastFinished() const { return w.analytics.events.back().params; }

  Text *scoreLabel = nullptr, *winScore = nullptr, *bestLabel = nullptr, *winBest = nullptr;
  int writes = 0;
};

TEST_F(EndSequenceTest, ALossShowsTheScoreOnceThenClearsItAndKeepsTheBest) {
  BuildWithScore(40, 30);
  // Audible at first, so the mute and the zero volume checked below must come from the sequence.
  spraySound->mute = false;
  spraySound->volume = 1;
  lm->SetGameOver();
  // The checks at 0.9 s and 1.1 s bracket the wait of the sequence.
  w.Run(0.9f);
  EXPECT_FALSE(gameOverMenu->activeSelf()) << "a moment passes first";
  EXPECT_EQ(Finished(), 0);
  w.Run(0.2f);
  EXPECT_TRUE(gameOverMenu->activeSelf());
  EXPECT_FALSE(mainMenu->activeSelf());
  // The labels still read 40 although the stored score is already 0, so they must be filled before
  // the score is cleared. The best goes from 30 to 40 because 40 beats it.
  EXPECT_EQ(scoreLabel->text, "40");
  EXPECT_EQ(winScore->text, "40");
  EXPECT_EQ(bestLabel->text, "40");
  EXPECT_EQ(Stored().MainScore, 0);
  EXPECT_EQ(Stored().BestScore, 40);
  // Clearing the score and raising the best share a single write.
  EXPECT_EQ(w.store.writes, writes + 1);
  ASSERT_EQ(Finished(), 1);
  EXPECT_EQ(LastFinished()["won"], false);
  EXPECT_EQ(LastFinished()["score"], 40.0);
  EXPECT_EQ(LastFinished()["level"], "3");
  EXPECT_EQ(LastFinished().size(), 3u);
  EXPECT_TRUE(spraySound->mute);
  EXPECT_FLOAT_EQ(spraySound->volume, 0);
  // The flag is dropped at the end, leaving the manager free to run a later loss.
  EXPECT_FALSE(lm->gameOverShowing());
}

TEST_F(EndSequenceTest, AWinKeepsTheScoreForTheNextLevel) {
  BuildWithScore(40, 50);
  const int hurries = w.store.hurries;
  lm->SetWin();
  w.Run(1.1f);
  EXPECT_TRUE(winMenu->activeSelf());
  EXPECT_EQ(w.store.hurries, hurries + 1) << "a level's end is written at once";
  EXPECT_EQ(scoreLabel->text, "40");
  EXPECT_EQ(bestLabel->text, "50");
  EXPECT_EQ(GameData::Main->MainScore, 40);
  EXPECT_EQ(Stored().MainScore, 40);
  ASSERT_EQ(Finished(), 1);
  EXPECT_EQ(LastFinished()["won"], true);
  EXPECT_EQ(LastFinished()["score"], 40.0);
  EXPECT_EQ(LastFinished()["level"], "3") << "the level won";
  EXPECT_EQ(Stored().LevelIdx, 4) << "the win saves the next level at once";

  lm->Restart(true);
  lm->AddScore(5);
  EXPECT_EQ(Stored().MainScore, 45);
  EXPECT_EQ(Stored().LevelIdx, 4) << "Next level builds the level the win counted, once";

  // A second win once the first sequence is over runs it again.
  lm->SetWin();
  w.Run(1.1f);
  EXPECT_EQ(Finished(), 2);
  EXPECT_EQ(scoreLabel->text, "45");
}

// Closing the game on the win menu and starting it again opens the level Next level opens,
// in the ordered part and in the random part of the sequence alike.
TEST_F(EndSequenceTest, AGameClosedOnTheWinMenuOpensTheNextLevel) {
  for (int level : {2, 4, 6, 9}) {
    SCOPED_TRACE(level);
    w.Reset();
    GameData d;
    d.LevelIdx = level;
    d.LastLevelIdx = 2;  // the ordered pass of the pool is over by level 6
    StoreRecord(d);
    Build();
    lm->StartGame();
    lm->SetWin();
    w.Run(1.1f);
    ASSERT_TRUE(winMenu->activeSelf());
    const std::string atWin = *w.store.GetString(GameData::kKey);
    const GameData won = Stored();
    EXPECT_EQ(won.LevelIdx, level + 1);
    EXPECT_EQ(won.LastLevelStartColor, -1) << "the next level draws its colour when it is built";

    lm->Restart(true);  // Next level
    const std::string next = Built();
    const GameData afterNext = Stored();
    EXPECT_EQ(afterNext.LevelIdx, level + 1);
    EXPECT_EQ(afterNext.LastLevelIdx, won.LastLevelIdx);
    EXPECT_EQ(afterNext.PlayedLevelIdx, won.PlayedLevelIdx);

    ASSERT_TRUE(w.store.SetString(GameData::kKey, atWin));
    Relaunch();  // closed on the win menu, started again
    EXPECT_EQ(Built(), next);
    EXPECT_EQ(GameData::Main->LevelIdx, level + 1);
  }
}

// The loss menu names what lost the level, and a level lost for no named reason says nothing
// it does not know.
TEST_F(EndSequenceTest, TheLossMenuNamesTheCause) {
  const struct {
    LevelOutcome::Cause cause;
    const char* line;
  } cases[] = {
      {LevelOutcome::Cause::Drowned, "You fell into the water"},
      {LevelOutcome::Cause::NoCrowd, "You reached the castle with no crowd"},
      {LevelOutcome::Cause::CrowdDefeated, "The guards beat your crowd"},
      {LevelOutcome::Cause::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    w.Reset();
    BuildWithScore(10, 20);
    Text* cause = w->CreateObject("Cause", &canvas->transform()).AddComponent<Text>();
    cause->text = "stale";
    lm->LossCauseText = {cause};
    ASSERT_TRUE(lm->Decide(LevelOutcome::Result::Lost, c.cause));
    w.Run(1.1f);
    ASSERT_TRUE(gameOverMenu->activeSelf());
    EXPECT_EQ(cause->text, c.line);
  }
}

TEST_F(EndSequenceTest, RepeatedRequestsWithinTheWaitGiveOneSequence) {
  BuildWithScore(40, 30);
  lm->SetGameOver();
  w.Run(0.3f);
  lm->SetGameOver();
  w.Run(0.3f);
  lm->SetGameOver();
  w.Run(1);
  EXPECT_EQ(Finished(), 1);
  EXPECT_EQ(w.store.writes, writes + 1);
  EXPECT_EQ(w.store.hurries, 1);
  EXPECT_EQ(scoreLabel->text, "40") << "a second sequence would show the cleared 0";

  // The two outcomes do not exclude each other: a win may still follow.
  lm->SetWin();
  lm->SetWin();
  w.Run(1.1f);
  EXPECT_EQ(Finished(), 2);
  EXPECT_TRUE(winMenu->activeSelf());
  EXPECT_FALSE(gameOverMenu->activeSelf());
}

TEST_F(EndSequenceTest, OnlyTheSprayVolumesReachingTheFinishStopTheSpray) {
  Build();
  lm->StartGame();
  SceneObject& finish = w->CreateObject("FinishLine");
  finish.tag = "FinishLine";
  finish.transform().SetPosition({0, 1, 10});
  auto* box = finish.AddComponent<BoxCollider>();
  // Centred on z 10, the box spans 9.75 to 10.25. The mover advances 0.25 at a time, so it cannot
  // jump across without being inside for some frames.
  box->size = {6.5f, 2, 0.5f};
  box->isTrigger = true;
  finish.AddComponent<FinishLine>();
  // Stand-ins for the runner's gun being shown: the finish hides it again.
  SceneObject& marker = w->CreateObject("Marker");
  player->ShootTargetBall = &marker;

  // Sends a tagged trigger sphere through the line and returns true if the marker was hidden. The
  // marker is shown again before each walk, and the mover is destroyed afterwards, so one walk
  // does not affect the next.
  auto walkThrough = [&](const std::string& tag) {
    SceneObject& mover = w->CreateObject("Mover");
    mover.tag = tag;
    mover.AddComponent<SphereCollider>()->isTrigger = true;
    marker.SetActive(true);
    for (float z = 5; z < 15; z += 0.25f) {
      mover.transform().SetPosition({0, 1, z});
      w.Step();
    }
    w->Destroy(mover);
    w.Step();
    return !marker.activeSelf();
  };
  EXPECT_FALSE(walkThrough("Ally")) << "a crowd figure";
  EXPECT_FALSE(walkThrough("Untagged"));
  EXPECT_TRUE(walkThrough("SprayCol"));
}

}  // namespace
}  // namespace hue::test
