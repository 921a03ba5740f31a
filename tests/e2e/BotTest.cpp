// The bot plays the real game through the pointer, the way a player does: the puzzle, the
// run with its aim, the end of the level and the end menu's controls.
#include "game/Bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/SoundPlayer.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "flow/PuzzleHint.h"
#include "game/Boot.h"
#include "game/GameReport.h"
#include "obstacles/Bridge.h"
#include "platform/content/Template.h"
#include "platform/core/WorldHash.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

class BotTest : public ::testing::Test {
 protected:
  BotTest() { Launch(1); }
  // A start of the program with the saved record at `level`.
  void Launch(int level, bool vibrate = true) {
    w.Reset();
    w.haptics.pulses.clear();
    GameData saved;
    saved.LevelIdx = level;
    saved.UseVibrate = vibrate;
    ASSERT_TRUE(w.store.SetString(GameData::kKey, saved.ToJson()));
    Status loaded = boot.LoadInto(*w);
    EXPECT_TRUE(test::Ok(loaded));
    if (loaded) {
      EXPECT_TRUE(test::Ok(boot.Start()));
    }
    lm = LevelManager::Instance;
  }
  void Frame(Bot& bot) {
    bot.Act(*w);
    w.Step();
  }
  std::string Outcome() const { return GameReport::Outcome(*lm); }

  GameBoot boot;  // first: the world goes before the content it holds
  TestWorld w;
  LevelManager* lm = nullptr;
};

TEST_F(BotTest, PlaysTheFirstLevelToItsEndAimingWhereItMeans) {
  ASSERT_TRUE(lm);
  Bot bot;
  int frames = 0;
  while (bot.stage() != Bot::Stage::Run && frames < 1200) Frame(bot), ++frames;
  ASSERT_EQ(bot.stage(), Bot::Stage::Run) << "the bot never got the run going";
  EXPECT_EQ(lm->SManager->CurrentOutput, 50) << "+10, x5, -5: (1 + 10) x 5 - 5 is the best order";
  EXPECT_EQ(w.analytics.events.size(), 1u) << "one press started the run";

  // Once the marker has caught up, it stays on what the bot aims at.
  double error = 0;
  int samples = 0, running = 0;
  while (Outcome().empty() && frames < 6000) {
    Frame(bot), ++frames;
    Player& p = *Player::Main;

    if (!p.isPlaying() || p.Attacking || !p.ShootTargetBall->activeInHierarchy()) continue;
    if (++running < 60) continue;
    Vec3 want = p.transform().position() + bot.aim().point;
    want.y = 0;
    error += (p.ShootTargetBall->transform().position() - want).Length();
    ++samples;
  }
  ASSERT_GT(samples, 300);
  // The figures stand close: the marker is often on its way from one to the next.
  EXPECT_LT(error / samples, 0.6) << "mean distance of the marker from the aim, world units";

  // The crowd it sprayed together wins the war; the bot lets go and stops there.
  EXPECT_EQ(Outcome(), "won");
  EXPECT_EQ(lm->Outcome.CauseName(), nullptr);
  for (int k = 0; k < 300; ++k) Frame(bot);
  EXPECT_EQ(bot.stage(), Bot::Stage::Done);
  EXPECT_EQ(bot.levelsWon(), 1);
  EXPECT_FALSE(w->input.PointerHeld());
  EXPECT_TRUE(lm->WinMenu->activeInHierarchy()) << "the win menu waits for the player";
  EXPECT_EQ(w.analytics.events.size(), 2u) << "the game-started and the game-finished event";

  // Without an audio device nothing is ever mixed, so no sound was synthesized.
  const SoundPlayer* sounds = SoundPlayer::Main.get();
  ASSERT_TRUE(sounds && sounds->Sound_Win && sounds->Sound_Join1);
  for (const auto& clip : {sounds->Sound_Win, sounds->Sound_Join1, sounds->Sound_Attack1})
    EXPECT_FALSE(clip->made()) << clip->name();
}

// Every join, every crowd member's fall and the end of the level buzz the device while the
// vibration switch is on; with it off the motor stays still through the same plays. (The
// war's loss shows a fall's pulse.)
TEST_F(BotTest, VibratesOnJoinsFallsAWinAndALossOnlyWhileTheSwitchIsOn) {
  struct Count {
    int joins = 0, falls = 0, wins = 0, losses = 0, other = 0;
  };
  auto count = [&] {
    Count c;
    for (const RecordingHaptics::Pulse& p : w.haptics.pulses) {
      EXPECT_GT(p.strength, 0);
      EXPECT_LE(p.strength, 1);
      if (p.milliseconds == 20)
        ++c.joins;
      else if (p.milliseconds == 45)
        ++c.falls;
      else if (p.milliseconds == 250)
        ++c.wins;
      else if (p.milliseconds == 400)
        ++c.losses;
      else
        ++c.other;
    }
    return c;
  };
  auto play = [&](bool loseIt) {
    Bot bot;
    int joined = 0;
    for (int frames = 0; bot.stage() != Bot::Stage::Done && frames < 9000; ++frames) {
      if (loseIt)  // the grey figures step off the road before the spray reaches them
        for (Ally* a : w->FindObjectsOfType<Ally>())
          if (a->Type == AllyType::Normal && !a->Colored && !a->gameObject().destroying()) w->Destroy(a->gameObject());
      Frame(bot);
      joined = std::max(joined, static_cast<int>(Player::Main->Allys.size()));
    }
    for (int k = 0; k < 120; ++k) Frame(bot);  // the end sequence's wait
    return joined;
  };

  const int crowd = play(false);
  ASSERT_EQ(Outcome(), "won");
  Count won = count();
  EXPECT_GE(won.joins, crowd) << "one pulse per figure that joined";
  EXPECT_EQ(won.falls, crowd - static_cast<int>(Player::Main->Allys.size())) << "one pulse per member lost";
  EXPECT_EQ(won.wins, 1);
  EXPECT_EQ(won.losses, 0);
  EXPECT_EQ(won.other, 0);

  Launch(1);
  play(true);
  ASSERT_EQ(Outcome(), "lost");
  Count lost = count();
  EXPECT_EQ(lost.losses, 1);
  EXPECT_EQ(lost.wins, 0);

  Launch(1, false);
  EXPECT_EQ(play(false), crowd);
  EXPECT_EQ(Outcome(), "won");
  EXPECT_TRUE(w.haptics.pulses.empty()) << "switched off, yet " << w.haptics.pulses.size() << " pulses";
}

TEST_F(BotTest, FillsEveryBridgeOfEveryShippedLevelAndCrossesToTheFinish) {
  int levelsWithBridges = 0;
  for (int level = 1; level <= 6; ++level) {
    Launch(level);
    ASSERT_TRUE(lm);
    const std::string name = lm->currentTemplate()->name();
    std::vector<Bridge*> bridges = w->FindObjectsOfType<Bridge>();
    levelsWithBridges += !bridges.empty();
    Bot bot;
    int bridgeFrames = 0;
    for (int frames = 0; Outcome().empty() && frames < 9000; ++frames) {
      Frame(bot);
      bridgeFrames += bot.aim().what == "bridge";
    }
    // Decided at the castle, never in the water.
    EXPECT_FALSE(Outcome().empty()) << name;
    EXPECT_FALSE(lm->Outcome.CauseName() && std::string(lm->Outcome.CauseName()) == "drowned") << name;
    const float runnerZ = Player::Main->transform().position().z;
    for (Bridge* b : bridges) {
      EXPECT_GE(b->fillValue(), 1) << name << ": bridge at z " << b->transform().position().z;
      EXPECT_GT(runnerZ, b->transform().position().z) << name << ": crossed";
    }
    EXPECT_TRUE(bridges.empty() || bridgeFrames > 0) << name << ": the bot aimed at its bridges";
  }
  EXPECT_GE(levelsWithBridges, 3);
}

// The first level is a lesson: whoever holds the press and moves the aim at all wins it,
// whatever order the pieces went in; the order still shows in the spray's power.
TEST_F(BotTest, TheFirstLevelIsWonByAnyoneWhoHoldsAndMovesTheAim) {
  BotSkill sweeper;  // sways across the road at a steady pace and aims at nothing
  sweeper.name = "sweeper";
  sweeper.targets = BotSkill::Targets::Nearest;
  sweeper.sweepPull = 0;
  sweeper.puzzle = BotSkill::Puzzle::Worst;
  BotSkill bestOrder = BotSkill::Expert();
  bestOrder.targets = sweeper.targets;
  bestOrder.sweepPull = 0;
  float power[2] = {};
  int k = 0;
  for (const BotSkill* skill :
       {BotSkill::Find("novice"), static_cast<const BotSkill*>(&sweeper), static_cast<const BotSkill*>(&bestOrder)}) {
    ASSERT_TRUE(skill);
    for (uint64_t seed : {1u, 2u}) {
      Launch(1);
      ASSERT_TRUE(lm);
      ASSERT_EQ(lm->currentTemplate()->name(), "levels/Static1");
      Bot bot(1, *skill, seed);
      for (int frames = 0; Outcome().empty() && frames < 9000; ++frames) {
        Frame(bot);
        if (skill != BotSkill::Find("novice") && Player::Main->isPlaying() && power[k] == 0)
          power[k] = Player::Main->SprayPower;
      }
      EXPECT_EQ(Outcome(), "won") << skill->name << " seed " << seed;
    }
    if (skill != BotSkill::Find("novice")) ++k;
  }
  EXPECT_GE(power[1], 2 * power[0]) << "the right order gives a plainly stronger spray";
}

// A player model plays from the seed alone: the same seed plays the same game, another one
// another game, and the perfect bot draws nothing of the world's random.
TEST_F(BotTest, APlayerModelIsTheSameGameForTheSameSeed) {
  auto play = [&](const BotSkill& skill, uint64_t seed) {
    Launch(2);
    Bot bot(1, skill, seed);
    for (int frames = 0; frames < 1500; ++frames) Frame(bot);
    return HashWorld(*w);
  };
  const BotSkill& novice = *BotSkill::Find("novice");
  EXPECT_EQ(play(novice, 3), play(novice, 3));
  EXPECT_NE(play(novice, 3), play(novice, 4));
  EXPECT_EQ(play(BotSkill::Expert(), 3), play(BotSkill::Expert(), 4));
  EXPECT_EQ(BotSkill::Find("nobody"), nullptr);
}

// The first puzzle shows a hand dragging a piece into a slot until the player takes one;
// later puzzles do not.
TEST_F(BotTest, TheFirstPuzzleShowsTheDragUntilAPieceIsTaken) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    Launch(level);
    PuzzleHint* hint = w->FindObjectOfType<PuzzleHint>(true);
    ASSERT_TRUE(hint && hint->Hand);
    w.Step(30);
    EXPECT_EQ(hint->shown(), level == 1);
    EXPECT_EQ(hint->Hand->gameObject().activeInHierarchy(), level == 1);
    if (level != 1) continue;
    const Vec3 early = hint->Hand->position();
    w.Step(40);
    EXPECT_GT(Distance(early, hint->Hand->position()), 20) << "the hand carries the piece to its slot";
    Bot bot;
    for (int frames = 0; !lm->SManager->selectedPart() && frames < 600; ++frames) Frame(bot);
    ASSERT_TRUE(lm->SManager->selectedPart());
    w.Step();
    EXPECT_FALSE(hint->shown()) << "a piece in hand: the player has the gesture";
    EXPECT_FALSE(hint->Hand->gameObject().activeInHierarchy());
    for (int frames = 0; bot.stage() == Bot::Stage::Puzzle && frames < 1200; ++frames) Frame(bot);
    EXPECT_FALSE(hint->shown());
  }
}

TEST_F(BotTest, GoesOnToTheNextLevelFromTheWinMenu) {
  ASSERT_TRUE(lm);
  Bot bot(2);
  int frames = 0;
  while (bot.stage() != Bot::Stage::Run && frames < 1200) Frame(bot), ++frames;
  ASSERT_EQ(bot.stage(), Bot::Stage::Run);
  // The first win is decided here as the castle arrival would decide it.
  w.Step(30);
  lm->LevelEnded = true;
  lm->SetWin();
  while (bot.stage() != Bot::Stage::Done && frames < 12000) Frame(bot), ++frames;
  ASSERT_EQ(bot.stage(), Bot::Stage::Done);
  EXPECT_EQ(bot.levelsWon(), 2);
  EXPECT_EQ(bot.levelsLost(), 0);
  EXPECT_EQ(GameData::Main->LevelIdx, 2) << "the win menu's control builds the next level";
  EXPECT_EQ(lm->currentTemplate()->name(), "levels/Static2");
  EXPECT_EQ(Outcome(), "won") << "the second level played to its end, its crowd taking the castle";
}

TEST_F(BotTest, ReplaysALostLevelFromTheLossMenu) {
  ASSERT_TRUE(lm);
  Bot bot(2);
  int frames = 0;
  while (bot.stage() != Bot::Stage::Done && frames < 12000) {
    // The grey figures step off the road before the spray reaches them: no crowd, a loss.
    for (Ally* a : w->FindObjectsOfType<Ally>())
      if (a->Type == AllyType::Normal && !a->Colored && !a->gameObject().destroying()) w->Destroy(a->gameObject());
    Frame(bot), ++frames;
  }
  ASSERT_EQ(bot.stage(), Bot::Stage::Done);
  EXPECT_EQ(bot.levelsLost(), 2);
  EXPECT_EQ(GameData::Main->LevelIdx, 1) << "a loss replays the same level";
  for (int k = 0; k < 120; ++k) Frame(bot);  // the loss sequence's wait
  EXPECT_EQ(w.analytics.events.size(), 4u) << "one press and one end per level";
}

}  // namespace
}  // namespace hue::test
