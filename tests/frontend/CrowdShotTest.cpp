// The first level played by the bot and drawn the way the window draws it: the grey
// figures ahead are grey, the crowd behind the runner wears the spray colour in its
// block, the guards fight it at the castle, and the won castle fills with colour.
// Set HUE_SHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "SceneWindowFixture.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "game/GameTypes.h"
#include "objects/Castle.h"
#include "obstacles/Jail.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

// Figures are small and shaded from the side: a looser hue than the road's.
bool FigureHue(Color p, Color c) { return SameHue(p, c, 0.25f, 0.15f); }
bool Greyish(Color p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 0.08f && p.r > 0.15f; }

class CrowdShotTest : public SceneWindowTest<270, 480> {
 protected:
  void SetUp() override {
    SceneWindowTest::SetUp();
    if (HasFatalFailure()) return;
    if (const char* level = StartLevel()) {
      ASSERT_TRUE(tw.store.SetString("GameData", std::string("{\"LevelIdx\": ") + level + "}"));
    }
    LoadScene("scenes/game");
  }
  virtual const char* StartLevel() const { return nullptr; }
  Screenshot Frame(const char* name = nullptr) {
    bot.Act(*tw);
    return Shoot(1, name);
  }
  template <class Until>
  Screenshot PlayUntil(Until until, const char* name, int limit = 4000) {
    for (int k = 0; k < limit && !until(); ++k) Frame();
    return Frame(name);
  }
  // The pixel where a point of the world is seen; none off screen.
  bool Seen(const Screenshot& shot, Vec3 p, Color& out) {
    Vec3 s = Camera::main(*tw)->WorldToScreenPoint(p);
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= kW || s.y >= kH) return false;
    // Under a menu, a label or the bottom bar.
    if (s.y < kH * 0.2f || EventSystem::IsPointerOverUI(*tw, {s.x, s.y})) return false;
    out = shot.At(static_cast<int>(s.x), static_cast<int>(s.y));
    return true;
  }

  Bot bot;
};

TEST_F(CrowdShotTest, TheCrowdWearsTheSprayInItsBlockAndTheWonCastleFills) {
  Player* player = Player::Main.get();
  ASSERT_TRUE(player);
  Screenshot run =
      PlayUntil([&] { return player->Allys.size() >= 3 && player->transform().position().z > 30; }, "crowd_run");
  ASSERT_GE(player->Allys.size(), 3u);
  int coloured = 0, seen = 0;
  for (const Handle<Ally>& a : player->Allys) {
    Color px;
    if (!Seen(run, a->transform().position() + Vec3{0, 0.9f, 0}, px)) continue;
    ++seen;
    coloured += FigureHue(px, a->SkinColor);
  }
  ASSERT_GE(seen, 2);
  // The painter carries his paint on his back, in the spray's colour.
  Color tank;
  ASSERT_TRUE(Seen(run, player->transform().TransformPoint({0, 0.9f, -0.32f}), tank));
  EXPECT_TRUE(FigureHue(tank, player->SprayColor)) << Str(tank) << " vs " << Str(player->SprayColor);
  EXPECT_GE(coloured * 2, seen) << "crowd members show the spray colour";
  int grey = 0, greySeen = 0;
  for (Ally* a : tw->FindObjectsOfType<Ally>()) {
    if (a->Type != AllyType::Normal || a->Colored || a->FillValue > 0) continue;
    Color px;
    if (!Seen(run, a->transform().position() + Vec3{0, 0.9f, 0}, px)) continue;
    ++greySeen;
    grey += Greyish(px);
  }
  if (greySeen > 0) {
    EXPECT_GE(grey * 2, greySeen) << "figures not yet sprayed stay grey";
  }

  PlayUntil([&] { return player->Attacking; }, nullptr);
  for (int k = 0; k < 40; ++k) Frame();
  Screenshot war = Frame("crowd_war");
  ASSERT_TRUE(Castle::Instance);
  const Material* walls = Castle::Instance->FillMaterial.get();
  ASSERT_TRUE(walls);
  const Color fill = walls->GetColor("_FillColor");
  // Low on the castle's front: the wall beside the gate and the front towers' feet.
  auto filledShare = [&](const Screenshot& shot) {
    int filled = 0, seen = 0;
    for (Vec3 local : {Vec3{-2.3f, 1, -1.02f}, Vec3{2.3f, 1, -1.02f}, Vec3{-3.6f, 1.5f, -2.02f},
                       Vec3{3.6f, 1.5f, -2.02f}, Vec3{-3.6f, 3, -2.02f}, Vec3{3.6f, 3, -2.02f}}) {
      Color px;
      if (!Seen(shot, Castle::Instance->transform().TransformPoint(local), px)) continue;
      ++seen;
      filled += SameHue(px, fill, 0.15f);
    }
    return seen >= 3 ? static_cast<float>(filled) / static_cast<float>(seen) : -1.0f;
  };
  EXPECT_EQ(filledShare(war), 0) << "the castle shows its fill before it fills";
  Screenshot full =
      PlayUntil([&] { return Castle::Instance && Castle::Instance->currentFillValue() > 0.6f; }, "castle_fill");
  ASSERT_TRUE(Castle::Instance);
  EXPECT_GT(Castle::Instance->currentFillValue(), 0.6f);
  EXPECT_GE(filledShare(full), 0.5f) << "the filled castle does not show its colour";
  EXPECT_EQ(GameReport::Outcome(*LevelManager::Instance), "won");
}

TEST_F(CrowdShotTest, AJoinShowsAHappyFaceOverTheHeadAndTheWinSendsCoinsToTheCounter) {
  LevelManager* lm = LevelManager::Instance.get();
  ASSERT_TRUE(lm);
  SceneObject* bubble = lm->EmojiNotif.get();
  ASSERT_TRUE(bubble);
  Screenshot shot = PlayUntil([&] { return bubble->activeInHierarchy(); }, "emoji_join");
  ASSERT_TRUE(bubble->activeInHierarchy()) << "a join shows the bubble";
  auto* picture = bubble->transform().GetChild(0)->gameObject().GetComponent<UIRect>();
  ASSERT_TRUE(picture);
  // Above the eyes, every happy face is its yellow.
  const Vec3 at = picture->position();
  const float side = picture->sizeDelta.y * static_cast<float>(kH) / 960.0f;
  Color face = shot.At(static_cast<int>(at.x), static_cast<int>(at.y + side * 0.3f));
  EXPECT_TRUE(SameHue(face, {1, 0.82f, 0.2f, 1}, 0.2f)) << face.r << " " << face.g << " " << face.b;
  // A round bubble: white above the face, the scene in the corners of its square.
  const Rect box = bubble->GetComponent<UIRect>()->screenRect();
  auto white = [](Color c) { return c.r > 0.93f && c.g > 0.93f && c.b > 0.93f; };
  Color top = shot.At(static_cast<int>(box.center().x), static_cast<int>(box.yMax() - box.height * 0.08f));
  EXPECT_TRUE(white(top)) << top.r << " " << top.g << " " << top.b;
  for (float fx : {0.04f, 0.96f})
    for (float fy : {0.04f, 0.96f}) {
      Color corner = shot.At(static_cast<int>(box.x + box.width * fx), static_cast<int>(box.y + box.height * fy));
      EXPECT_FALSE(white(corner)) << "the bubble's corner " << fx << ", " << fy << " is a white square's";
    }

  PlayUntil([&] { return !lm->ItemCollects.empty(); }, nullptr);
  ASSERT_FALSE(lm->ItemCollects.empty()) << "the win sends coins";
  for (int k = 0; k < 20; ++k) Frame();
  ASSERT_FALSE(lm->ItemCollects.empty());
  SceneObject* coin = lm->ItemCollects.back().Item.get();
  ASSERT_TRUE(coin);
  shot = Frame("coins_fly");
  const Vec3 c = coin->GetComponent<UIRect>()->position();
  Color gold = shot.At(static_cast<int>(c.x), static_cast<int>(c.y));
  EXPECT_GT(gold.r, gold.b + 0.3f) << "a gold coin where its record has put it";
}

// On the first level a hand shows the press and the drag while the run waits, drawn over
// the road, and is gone from the frame once the press has started the run.
TEST_F(CrowdShotTest, TheFirstLevelsHandShowsUntilThePressThatStartsTheRun) {
  LevelManager* lm = LevelManager::Instance.get();
  Player* player = Player::Main.get();
  ASSERT_TRUE(lm && player);
  Screenshot waiting = PlayUntil([&] { return GameReport::Phase(*lm) == "Waiting"; }, "hint_hand");
  ASSERT_EQ(GameReport::Phase(*lm), "Waiting");
  auto* hand = tw->Find("Hand") ? tw->Find("Hand")->GetComponent<UIRect>() : nullptr;
  ASSERT_TRUE(hand);
  const Rect r = hand->screenRect();
  auto skin = [](Color c) { return c.r > 0.9f && c.r - c.b > 0.07f && c.r - c.b < 0.25f && c.g > 0.8f; };
  auto count = [&](const Screenshot& shot) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) n += skin(shot.At(x, y));
    return n;
  };
  const int shown = count(waiting);
  EXPECT_GT(shown, static_cast<int>(r.width * r.height * 0.15f)) << "the hand's skin fills its picture";
  Screenshot running = PlayUntil([&] { return player->isPlaying(); }, nullptr);
  ASSERT_TRUE(player->isPlaying());
  EXPECT_LT(count(running), shown / 20) << "the hand is gone with the first press";
}

// The sixth level teaches the cage.
class ObstacleShotTest : public CrowdShotTest {
 protected:
  const char* StartLevel() const override { return "6"; }
};

TEST_F(ObstacleShotTest, TheCageFreesItsRainbowFigureIntoTheCrowd) {
  Player* player = Player::Main.get();
  ASSERT_TRUE(player);
  Jail* cage = tw->FindObjectOfType<Jail>();
  ASSERT_TRUE(cage);
  Handle<Ally> guy = cage->rainbowGuy();
  const float cageZ = cage->transform().position().z;
  PlayUntil([&] { return player->transform().position().z > cageZ - 12; }, "cage_ahead");
  PlayUntil([&] { return player->transform().position().z > cageZ + 2; }, "cage_passed");
  ASSERT_TRUE(guy);
  EXPECT_TRUE(guy->Colored) << "the bot sprayed the cage full";
  bool inCrowd = false;
  for (const Handle<Ally>& a : player->Allys) inCrowd = inCrowd || a == guy;
  EXPECT_TRUE(inCrowd);
  PlayUntil([&] { return !GameReport::Outcome(*LevelManager::Instance).empty(); }, "obstacle_level_end");
}

}  // namespace
}  // namespace hue::test
