#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "objects/Castle.h"
#include "platform/anim/Animator.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {
namespace {

// The shipped game played by the bot to the castle war of its first levels.
class WarTest : public ::testing::Test {
 protected:
  WarTest() { Launch(1); }
  void Launch(int level, int width = 540, int height = 960) {
    w.Reset();
    GameData saved;
    saved.LevelIdx = level;
    saved.BestScore = 3;
    EXPECT_TRUE(w.store.SetString(GameData::kKey, saved.ToJson()));
    BootOptions options;
    options.width = width;
    options.height = height;
    Status loaded = boot.LoadInto(*w, options);
    EXPECT_TRUE(test::Ok(loaded));
    if (loaded) {
      EXPECT_TRUE(test::Ok(boot.Start()));
    }
    lm = LevelManager::Instance;
  }
  // Plays until the level is decided and its end menu is up.
  void Play(int keepFigures) {
    Bot bot;
    int frames = 0;
    for (; GameReport::Outcome(*lm).empty() && frames < 6000; ++frames) {
      int grey = 0;
      for (Ally* a : w->FindObjectsOfType<Ally>())
        if (a->Type == AllyType::Normal && !a->Colored && !a->gameObject().destroying() && ++grey > keepFigures)
          w->Destroy(a->gameObject());
      bot.Act(*w);
      w.Step();
      if (Player::Main->Attacking && crowdAtFinish < 0) crowdAtFinish = static_cast<int>(Player::Main->Allys.size());
    }
    for (int k = 0; k < 200; ++k) w.Step();  // the end sequence's wait
  }
  GameData Stored() const { return GameData::FromJson(*w.store.GetString(GameData::kKey)); }
  // What the shown labels of a list read, in order.
  static std::vector<std::string> Shown(const std::vector<Handle<Text>>& labels) {
    std::vector<std::string> out;
    for (const Handle<Text>& t : labels)
      if (t && t->gameObject().activeInHierarchy()) out.push_back(t->text);
    return out;
  }
  using Lines = std::vector<std::string>;

  GameBoot boot;  // first: the world goes before the content it holds
  TestWorld w;
  LevelManager* lm = nullptr;
  int crowdAtFinish = -1;
};

TEST_F(WarTest, ASprayedCrowdTakesTheCastleAndTheCastleFills) {
  ASSERT_TRUE(lm);
  Play(100);
  EXPECT_EQ(GameReport::Outcome(*lm), "won");
  EXPECT_GE(crowdAtFinish, 2);
  EXPECT_TRUE(lm->Guards.empty());
  EXPECT_TRUE(Player::Main->winner());
  ASSERT_TRUE(Castle::Instance);
  EXPECT_GT(Castle::Instance->currentFillValue(), 0.5f) << "the castle fills as the runner rides it";
  EXPECT_TRUE(lm->WinMenu->activeInHierarchy());
  const GameData saved = Stored();
  EXPECT_EQ(saved.MainScore, 5 * crowdAtFinish) << "the score is kept for the next level";
  EXPECT_EQ(saved.BestScore, 5 * crowdAtFinish);
  // The coins that flew to the counter are counted, shown and saved; the menu says what
  // level was won and what it earned.
  EXPECT_EQ(saved.CoinCount, lm->coinsThisLevel());
  EXPECT_GT(saved.CoinCount, 0);
  EXPECT_EQ(Shown(lm->CoinText), Lines{std::to_string(saved.CoinCount)});
  EXPECT_EQ(Shown(lm->CoinsEarnedText), Lines{"+" + std::to_string(saved.CoinCount)});
  EXPECT_EQ(Shown(lm->LevelText), Lines{"Level 1"});
  EXPECT_EQ(Shown(lm->LossCauseText), Lines{});
}

// The war's view frames the fight on the tallest phones: from the moment the camera has
// swung round to the castle until the war is decided, every crowd member and every guard
// stands whole on the screen, whatever the crowd's size (the twelfth level brings the
// bot's biggest crowd to the most guards).
TEST_F(WarTest, TheWarsViewKeepsEveryFighterOnATallScreen) {
  Launch(12, 1080, 2400);
  ASSERT_TRUE(lm);
  Bot bot;
  int warFrames = 0, checked = 0;
  size_t most = 0;
  for (int frame = 0; GameReport::Outcome(*lm).empty() && frame < 9000; ++frame) {
    bot.Act(*w);
    w.Step();
    if (!Player::Main->Attacking || lm->LevelEnded || ++warFrames < 60) continue;
    const Camera* cam = Camera::main(*w);
    std::vector<const Ally*> fighters;
    for (const Handle<Ally>& a : Player::Main->Allys)
      if (a && !a->gameObject().destroying()) fighters.push_back(a.get());
    for (const Handle<Ally>& g : lm->Guards)
      if (g && !g->gameObject().destroying()) fighters.push_back(g.get());
    most = std::max(most, fighters.size());
    ++checked;
    for (const Ally* a : fighters)
      for (const float up : {0.0f, 1.9f})
        for (const float dx : {-0.45f, 0.45f}) {
          const Vec3 v = cam->WorldToViewportPoint(a->transform().position() + Vec3{dx, up, 0});
          ASSERT_TRUE(v.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1)
              << "war frame " << warFrames << ": a " << (a->Type == AllyType::Enemy ? "guard" : "crowd member")
              << " is cut by the screen's edge at (" << v.x << ", " << v.y << ")";
        }
  }
  EXPECT_GT(checked, 60) << "the war lasted";
  EXPECT_GE(most, 20u) << "a big fight";
}

TEST_F(WarTest, ACrowdSmallerThanTheGuardsLosesTheWar) {
  Launch(5);  // three guards; the first level's castle has a single one
  ASSERT_TRUE(lm);
  std::vector<Handle<Ally>> guards = lm->Guards;
  ASSERT_GE(guards.size(), 2u);
  Play(1);
  EXPECT_EQ(GameReport::Outcome(*lm), "lost");
  EXPECT_STREQ(lm->Outcome.CauseName(), "crowd defeated");
  // One road figure kept, and any the level frees on the way.
  ASSERT_GE(crowdAtFinish, 1);
  EXPECT_LT(crowdAtFinish, static_cast<int>(guards.size()));
  int dancing = 0;
  for (const Handle<Ally>& g : guards)
    if (g) {
      const std::string t = g->Anim->lastTrigger();
      dancing += t == "Dance1" || t == "Dance2";
      EXPECT_FALSE(g->Attacking);
    }
  EXPECT_GE(dancing, 1);
  Animator* runner = Player::Main->gameObject().GetComponentInChildren<Animator>(true);
  bool defeat = false;
  for (const std::string& t : runner->triggerHistory()) defeat = defeat || t == "Defeat";
  EXPECT_TRUE(defeat);
  EXPECT_TRUE(lm->GameOverMenu->activeInHierarchy());
  const GameData saved = Stored();
  EXPECT_EQ(saved.MainScore, 0);
  EXPECT_EQ(saved.BestScore, 5 * crowdAtFinish) << "the figures' score beat the old best";
  // The vibration switch is on: each join, each member's fall and the loss buzz once.
  std::vector<int> pulses;
  for (const RecordingHaptics::Pulse& p : w.haptics.pulses) pulses.push_back(p.milliseconds);
  std::vector<int> expected(static_cast<size_t>(crowdAtFinish), 20);
  expected.insert(expected.end(), static_cast<size_t>(crowdAtFinish), 45);
  expected.push_back(400);
  EXPECT_EQ(pulses, expected);
  EXPECT_EQ(Shown(lm->LossCauseText), Lines{"The guards beat your crowd"});
  EXPECT_EQ(Shown(lm->CoinsEarnedText), Lines{"+0"});
  EXPECT_EQ(Shown(lm->LevelText), Lines{"Level 5"});
  EXPECT_EQ(saved.CoinCount, 0);
}

TEST_F(WarTest, ARunThatGathersNoFigureLosesAtTheFinish) {
  ASSERT_TRUE(lm);
  Play(0);
  EXPECT_EQ(GameReport::Outcome(*lm), "lost");
  EXPECT_STREQ(lm->Outcome.CauseName(), "no crowd");
  EXPECT_TRUE(lm->GameOverMenu->activeInHierarchy());
  EXPECT_EQ(Shown(lm->LossCauseText), Lines{"You reached the castle with no crowd"});
  EXPECT_EQ(Stored().BestScore, 3);
}

}  // namespace
}  // namespace hue::test
