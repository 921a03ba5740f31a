// What the player is told, seen where the player sees it: the puzzle's gauge filling as the
// pieces go in, a coin counted on the counter at the win, and the loss menu naming why the
// level was lost. Set HUE_SHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SceneWindowFixture.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "state/GameData.h"

namespace hue::test {
namespace {

class RewardShotTest : public SceneWindowTest<270, 480> {
 protected:
  void SetUp() override {
    SceneWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tw.store.SetString("GameData", "{\"LevelIdx\": 1}"));
    LoadScene("scenes/game");
    lm = LevelManager::Instance.get();
    ASSERT_TRUE(lm);
  }
  Screenshot Frame(const char* name = nullptr) {
    bot.Act(*tw);
    return Shoot(1, name);
  }
  Screenshot PlayUntil(const std::function<bool()>& until, const char* name, int limit = 4000) {
    for (int k = 0; k < limit && !until(); ++k) Frame();
    return Frame(name);
  }
  // The share of the pixels of a UI element's rectangle that `is` accepts.
  static float Share(const Screenshot& shot, const UIRect& rect, const std::function<bool(Color)>& is) {
    const Rect r = rect.screenRect();
    int n = 0, hit = 0;
    for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.yMax()) - 1; ++y)
      for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.xMax()) - 1; ++x, ++n) hit += is(shot.At(x, y));
    return n ? static_cast<float>(hit) / static_cast<float>(n) : 0;
  }
  // How much of the gauge's row is lit with its orange, left to right.
  static float GaugeLit(const Screenshot& shot, const UIRect& fill) {
    const Rect r = fill.screenRect();
    const int y = static_cast<int>(r.center().y);
    int lit = 0, n = 0;
    for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.xMax()) - 1; ++x, ++n) {
      const Color c = shot.At(x, y);
      lit += c.r > 0.8f && c.g > 0.4f && c.g < 0.8f && c.b < 0.35f;
    }
    return n ? static_cast<float>(lit) / static_cast<float>(n) : 0;
  }
  static bool Light(Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

  LevelManager* lm = nullptr;
  Bot bot;
};

TEST_F(RewardShotTest, ThePuzzlesGaugeFillsAsThePiecesGoInAndTheNumberShowsTheOutput) {
  SprayCombiner* puzzle = lm->SManager.get();
  ASSERT_TRUE(puzzle && puzzle->PowerGauge && puzzle->OutputText);
  auto* fill = puzzle->PowerGauge->gameObject().GetComponent<UIRect>();
  auto* number = puzzle->OutputText->gameObject().GetComponent<UIRect>();
  ASSERT_TRUE(fill && number);
  Screenshot empty = Shoot(40, "puzzle_empty");
  const float weakest = GaugeLit(empty, *fill);
  EXPECT_NEAR(weakest, 0.15f, 0.05f) << "an empty row gives the weakest spray";
  EXPECT_EQ(puzzle->OutputText->text, "= 1");
  EXPECT_GT(Share(empty, *number, Light), 0.02f) << "the number is drawn over the road";

  // The bot drops the pieces in; just before it taps Next the row is full.
  auto full = [&] {
    for (const Handle<PipePart>& p : puzzle->GridStatus)
      if (!p) return false;
    return true;
  };
  PlayUntil(full, nullptr, 1500);
  ASSERT_TRUE(full());
  Screenshot filled = Shoot(1, "puzzle_full");
  EXPECT_EQ(puzzle->OutputText->text, "= 50");
  EXPECT_GT(GaugeLit(filled, *fill), 0.9f) << "the strongest spray fills the gauge";
  EXPECT_GT(Share(filled, *number, Light), 0.02f);
}

TEST_F(RewardShotTest, AWinsCoinsAreCountedOnTheCounterAndTheMenuShowsWhatWasEarned) {
  ASSERT_FALSE(lm->CoinText.empty());
  Text* counter = lm->CoinText[0].get();
  ASSERT_TRUE(counter);
  auto* counterRect = counter->gameObject().GetComponent<UIRect>();
  PlayUntil([&] { return !lm->ItemCollects.empty(); }, nullptr);
  ASSERT_FALSE(lm->ItemCollects.empty()) << "the win sends coins";
  Screenshot before = Frame("coins_before");
  EXPECT_EQ(counter->text, "0");
  PlayUntil([&] { return lm->ItemCollects.empty(); }, nullptr, 300);
  Screenshot after = Shoot(30, "coins_counted");
  const std::string earned = std::to_string(lm->coinsThisLevel());
  EXPECT_GT(lm->coinsThisLevel(), 0);
  EXPECT_EQ(counter->text, earned);
  EXPECT_EQ(GameData::Main->CoinCount, lm->coinsThisLevel());
  // The counter's digits are drawn anew: the same rectangle, other pixels.
  int changed = 0;
  const Rect r = counterRect->screenRect();
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
      const Color a = before.At(x, y), b = after.At(x, y);
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.3f;
    }
  EXPECT_GT(changed, 10) << "the counter shows the new count";
  // The win menu names the coins earned, in gold, on its card.
  ASSERT_TRUE(lm->WinMenu->activeInHierarchy());
  ASSERT_FALSE(lm->CoinsEarnedText.empty());
  Text* coins = lm->CoinsEarnedText[0].get();
  ASSERT_TRUE(coins && coins->gameObject().activeInHierarchy());
  EXPECT_EQ(coins->text, "+" + earned);
  auto gold = [](Color c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.5f; };
  // Two short glyphs in a wide label: a few dozen gold pixels at this size.
  EXPECT_GT(Share(after, *coins->gameObject().GetComponent<UIRect>(), gold), 0.004f);
}

TEST_F(RewardShotTest, TheLossMenuSaysWhyTheLevelWasLost) {
  // Every grey figure steps off the road: the painter reaches the castle alone.
  auto lost = [&] { return lm->GameOverMenu->activeInHierarchy(); };
  for (int k = 0; k < 4000 && !lost(); ++k) {
    for (Ally* a : tw->FindObjectsOfType<Ally>())
      if (a->Type == AllyType::Normal && !a->Colored && !a->gameObject().destroying()) tw->Destroy(a->gameObject());
    Frame();
  }
  ASSERT_TRUE(lost());
  Screenshot shot = Shoot(5, "loss_cause");
  ASSERT_FALSE(lm->LossCauseText.empty());
  Text* cause = lm->LossCauseText[0].get();
  ASSERT_TRUE(cause && cause->gameObject().activeInHierarchy());
  EXPECT_EQ(cause->text, "You reached the castle with no crowd");
  auto salmon = [](Color c) { return c.r > 0.8f && c.g > 0.45f && c.g < 0.75f && c.b > 0.35f && c.b < 0.65f; };
  EXPECT_GT(Share(shot, *cause->gameObject().GetComponent<UIRect>(), salmon), 0.01f)
      << "the cause is drawn in its colour, not covered";
}

}  // namespace
}  // namespace hue::test
