// The menus around the run: the first level's hint (a hand pressing and dragging on the
// road while the run waits for its first press; part of the road, not a control, so a press
// on it starts the run), the settings panel over the menu, and the top bar's score.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameSceneFixture.h"
#include "flow/DragHint.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace hue::test {
namespace {

class MenuTest : public GameSceneFixture {
 protected:
  void LaunchAt(int level) {
    GameData saved;
    saved.LevelIdx = level;
    ASSERT_TRUE(w.store.SetString(GameData::kKey, saved.ToJson()));
    Launch();
  }
  int Events(const std::string& name) const {
    int n = 0;
    for (const auto& e : w.analytics.events) n += e.name == name;
    return n;
  }
  bool HandShown() const { return Shown("UI/MainMenu/DragHint/Hand"); }
  Vec2 Fingertip() const {
    Vec3 p = Find("UI/MainMenu/DragHint/Hand").GetComponent<UIRect>()->position();
    return {p.x, p.y};
  }
};

TEST_F(MenuTest, APressOnTheHandStartsTheRunAndTheHandIsGoneForGood) {
  LaunchAt(1);
  EXPECT_FALSE(HandShown()) << "not over the puzzle";
  lm->StartGame();
  w.Step();
  ASSERT_TRUE(HandShown());
  EXPECT_EQ(Find("UI/MainMenu/DragHint/Hand").GetComponent<Image>()->sprite, "Hand");

  // It sways while it waits: the press at its fingertip wherever it is now.
  const Vec2 before = Fingertip();
  w.Run(0.8f);
  EXPECT_GT(std::fabs(Fingertip().x - before.x), 20) << "the hand drags side to side";
  EXPECT_TRUE(Shown("UI/MainMenu/DragHint/Press")) << "the ring shows the finger held down";
  const Vec2 at = Fingertip();
  EXPECT_FALSE(EventSystem::IsPointerOverUI(*w, at)) << "the hint takes no pointer hits";

  w->input.PressPointer(at);
  w.Step();
  EXPECT_EQ(Phase(), "Running");
  EXPECT_TRUE(Player::Main->isPlaying());
  EXPECT_EQ(Events("game_started"), 1);
  EXPECT_FALSE(HandShown());
  for (int k = 0; k < 3; ++k) {
    w->input.MovePointer({at.x + 30.0f * static_cast<float>(k), at.y});
    w.Step();
  }
  w->input.ReleasePointer({at.x + 60, at.y});
  w.Run(1);
  EXPECT_FALSE(HandShown()) << "hidden for good once the run is going";

  // A replay of the level waits for its press without the lesson.
  lm->Restart(false);
  w.Step();
  lm->StartGame();
  w.Step();
  EXPECT_EQ(Phase(), "Waiting");
  EXPECT_TRUE(Shown("UI/MainMenu"));
  EXPECT_FALSE(HandShown());
}

TEST_F(MenuTest, LaterLevelsShowNoHand) {
  LaunchAt(2);
  lm->StartGame();
  w.Run(0.5f);
  EXPECT_TRUE(Shown("UI/MainMenu"));
  EXPECT_TRUE(Shown("UI/MainMenu/Hint")) << "the words stay";
  EXPECT_FALSE(HandShown());
  EXPECT_FALSE(Shown("UI/MainMenu/DragHint/Press"));
}

TEST_F(MenuTest, TheSettingsPanelHidesTheMenuItCovers) {
  LaunchAt(1);
  lm->StartGame();
  w.Step();
  Tap("UI/MainMenu/SettingsButton");
  ASSERT_TRUE(Shown("UI/MainMenu/SettingsPanel"));
  for (const char* covered : {"UI/MainMenu/RestartButton", "UI/MainMenu/SettingsButton", "UI/MainMenu/Hint",
                              "UI/MainMenu/DragHint/Hand", "UI/MainMenu/Level"})
    EXPECT_FALSE(Shown(covered)) << covered << " reads through the panel";
  Tap("UI/MainMenu/SettingsPanel/CloseButton");
  EXPECT_TRUE(Shown("UI/MainMenu/RestartButton"));
  EXPECT_TRUE(HandShown()) << "back with the menu";
}

TEST_F(MenuTest, TheTopBarCountsTheScoreThroughTheRun) {
  LaunchAt(1);
  EXPECT_EQ(Label("UI/TopBar/ScoreBar/Score").text, "0");
  lm->AddScore(5);
  lm->AddScore(5);
  EXPECT_EQ(Label("UI/TopBar/ScoreBar/Score").text, "10");
  EXPECT_EQ(Label("UI/WinMenu/Score").text, "0") << "the end menus' labels wait for the end";
  // A loss shows the score once and starts the next build from nothing.
  lm->LevelEnded = true;
  lm->SetGameOver();
  w.Run(1.5f);
  EXPECT_EQ(Label("UI/GameOverMenu/Score").text, "10");
  Tap("UI/GameOverMenu/RetryButton");
  EXPECT_EQ(Label("UI/TopBar/ScoreBar/Score").text, "0");
}

}  // namespace
}  // namespace hue::test
