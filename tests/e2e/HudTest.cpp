// What the HUD tells during play: the crowd's count in the run, the crowd against the
// guards in the war, and the notice that asks for the phone upright on a wide screen.
#include <gtest/gtest.h>

#include <string>

#include "GameSceneFixture.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/Bot.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "state/GameData.h"

namespace hue::test {
namespace {

class HudTest : public GameSceneFixture {
 protected:
  int Alive(const std::vector<Handle<Ally>>& list) {
    int n = 0;
    for (const Handle<Ally>& a : list) n += a && !a->gameObject().destroying();
    return n;
  }
  std::string Says(const char* path) { return Label(path).text; }
};

TEST_F(HudTest, TheCounterFollowsTheCrowdAndInTheWarFacesTheGuards) {
  Launch();
  Player* player = Player::Main.get();
  ASSERT_TRUE(player);
  Bot bot;
  SceneObject& war = Find("UI/InGameMenu/Crowd/War");
  // The labels may trail a frame: the counter reads the counts before or after a join
  // in the same frame.
  bool joinedSeen = false, warSeen = false, popSeen = false;
  int crowd = 0, guards = 0, score = 0, rise = 0, risenAt = -100;
  Text& points = Label("UI/InGameMenu/ScorePop/Points");
  bool attacking = false;
  for (int k = 0; k < 6000 && !lm->LevelEnded; ++k) {
    bot.Act(*w);
    w.Step();
    const int crowdNow = Alive(player->Allys), guardsNow = Alive(lm->Guards);
    if (Find("UI/InGameMenu").activeInHierarchy() && k > 0) {
      const std::string count = Says("UI/InGameMenu/Crowd/Count");
      ASSERT_TRUE(count == std::to_string(crowdNow) || count == std::to_string(crowd))
          << "frame " << k << " shows " << count << " of " << crowdNow;
      joinedSeen |= crowdNow > 0;
      ASSERT_TRUE(war.activeSelf() == player->Attacking || war.activeSelf() == attacking)
          << "the guards show in the war only, frame " << k;
      if (player->Attacking && attacking) {
        warSeen = true;
        const std::string left = Says("UI/InGameMenu/Crowd/War/Guards");
        ASSERT_TRUE(left == std::to_string(guardsNow) || left == std::to_string(guards))
            << "frame " << k << " shows " << left << " guards of " << guardsNow;
      }
    }
    // A rise in the score punches up its "+N" (by the next frame), which fades away.
    const int scoreNow = GameData::Main->MainScore;
    const bool hud = Find("UI/InGameMenu").activeInHierarchy();
    if (hud && k == risenAt + 1) {
      EXPECT_EQ(points.text, "+" + std::to_string(rise));
      EXPECT_GT(points.color.a, 0.9f) << "frame " << k;
      popSeen = true;
    }
    if (hud && k == risenAt + 50) {
      EXPECT_LT(points.color.a, 0.01f) << "the punch fades, frame " << k;
    }
    if (hud && scoreNow > score && k > 0) {
      rise = scoreNow - score;
      risenAt = k;
    }
    crowd = crowdNow;
    guards = guardsNow;
    score = scoreNow;
    attacking = player->Attacking;
  }
  EXPECT_TRUE(joinedSeen && warSeen && popSeen) << "the play reached a crowd, a punch of points and a war";
}

TEST_F(HudTest, AWideScreenAsksForThePhoneUprightUntilItIs) {
  Launch();
  SceneObject& notice = Find("UI/TurnNotice/Panel");
  EXPECT_FALSE(notice.activeSelf()) << "upright, nothing asks";
  struct Case {
    int w, h;
    bool asks;
  } cases[] = {{960, 540, true}, {2400, 1080, true}, {1080, 2400, false}, {800, 800, false}, {540, 960, false}};
  for (const Case& c : cases) {
    w->screen.width = c.w;
    w->screen.height = c.h;
    w.Step();
    EXPECT_EQ(notice.activeSelf(), c.asks) << c.w << "x" << c.h;
  }
  // Waiting for the press that starts the run: sideways, the notice takes it.
  lm->StartGame();
  w->screen.width = 960;
  w->screen.height = 540;
  w.Step(2);
  Player* player = Player::Main.get();
  ASSERT_TRUE(player && notice.activeSelf());
  w->input.PressPointer({480, 200});
  w.Step(3);
  EXPECT_FALSE(player->isPlaying()) << "a press on the notice starts no run";
  w->input.ReleasePointer({480, 200});
  w.Step();
  w->screen.width = 540;
  w->screen.height = 960;
  w.Step();
  w->input.PressPointer({270, 300});
  w.Step(3);
  EXPECT_TRUE(player->isPlaying()) << "upright again, the press starts the run";
}

}  // namespace
}  // namespace hue::test
