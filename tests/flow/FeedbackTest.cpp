// The level controller's frame work: coins flying to the counter, the emoji bubble.
#include <gtest/gtest.h>

#include <map>

#include "LevelFixture.h"
#include "flow/ItemCollectUI.h"
#include "support/ParametricBlend.h"

namespace hue::test {
namespace {

// Each test starts from the default Build scene, then plants flight records in lm->ItemCollects or
// calls the controller, and moves time on by hand with StepBy or Run.
class FeedbackTest : public LevelFixture {
 protected:
  void SetUp() override { Build(); }

  // A record for a plain element at `from`, flying to the screen point `to`.
  ItemCollectUI& Fly(Vec3 from, Vec3 to, ItemCollectAnimType anim, float tick = 0) {
    SceneObject& item = w->CreateObject("Item");
    item.transform().SetPosition(from);
    item.transform().SetLocalScale({2, 2, 2});
    // Matches StartColor below, as the local scale matches StartScale, so the first frame has no
    // jump and each later value is a plain fraction of the start.
    item.AddComponent<Image>()->color = {1, 0.5f, 0, 1};
    ItemCollectUI r;
    r.Item = &item;
    r.AnimType = anim;
    r.StartPosition = from;
    r.TargetFollowPosition = to;
    r.StartColor = {1, 0.5f, 0, 1};
    r.StartScale = {2, 2, 2};
    r.Tick = tick;
    lm->ItemCollects.push_back(r);
    // The reference points into lm->ItemCollects and may not survive another Fly or a frame that
    // drops records, so callers take what they need from it first.
    return lm->ItemCollects.back();
  }
  void StepBy(float dt) { w->Step(dt); }

  SceneObject* Bubble(std::vector<std::string> happy, std::vector<std::string> sad) {
    SceneObject& bubble = w->CreateObject("Emoji", &canvas->transform());
    // Has to be the bubble's first child, since Picture() reads the sprite from child 0.
    w->CreateObject("Picture", &bubble.transform()).AddComponent<Image>();
    // Starts hidden so that activeSelf() tells a test exactly when the display has opened.
    bubble.SetActive(false);
    lm->EmojiNotif = &bubble;
    lm->HappyEmojis = std::move(happy);
    lm->SadEmojis = std::move(sad);
    return &bubble;
  }
  static std::string Picture(SceneObject* bubble) {
    return bubble->transform().GetChild(0)->gameObject().GetComponent<Image>()->sprite;
  }
};

TEST(ParametricBlendTest, SCurveThroughItsThreePoints) {
  for (auto [t, want] : std::vector<std::pair<float, float>>{{0, 0}, {0.5f, 0.5f}, {1, 1}})
    EXPECT_FLOAT_EQ(ParametricBlend(t), want) << t;
  EXPECT_LT(ParametricBlend(0.1f), 0.1f);  // slow at the start
  EXPECT_GT(ParametricBlend(0.9f), 0.9f);  // and at the end
  // The curve is symmetric about its middle: what it falls short at 0.3 it makes up at 0.7, so the
  // two values sum to 1.
  EXPECT_FLOAT_EQ(ParametricBlend(0.3f) + ParametricBlend(0.7f), 1);
}

TEST_F(FeedbackTest, LinearRecordArrivesWhenTickReachesOneAndGoesThatFrame) {
  ItemCollectUI& r = Fly({0, 0, 0}, {100, 40, 0}, ItemCollectAnimType::Linear);
  SceneObject* item = r.Item.get();
  // Quarter steps add up exactly in a float. Two of them give Tick 0.5: x is 50 of 100, alpha
  // falls from 1 to 0.5 and scale from 2 to 1.
  StepBy(0.25f);
  StepBy(0.25f);
  ASSERT_EQ(lm->ItemCollects.size(), 1u);
  EXPECT_FLOAT_EQ(item->transform().position().x, 50);
  EXPECT_FLOAT_EQ(item->GetComponent<Image>()->color.a, 0.5f);
  EXPECT_FLOAT_EQ(item->GetComponent<Image>()->color.r, 1);  // only the alpha fades
  EXPECT_FLOAT_EQ(item->transform().localScale().x, 1);
  StepBy(0.25f);
  w->Step(0);  // a frame of no time moves nothing on
  EXPECT_FLOAT_EQ(lm->ItemCollects[0].Tick, 0.75f);
  // Taken before the last step, because the raw item pointer may not be used once the object is
  // destroyed; the handle can still be asked.
  Handle<SceneObject> h = item;
  StepBy(0.25f);
  EXPECT_TRUE(lm->ItemCollects.empty());
  EXPECT_FALSE(h);  // destroyed at the end of its last frame
}

TEST_F(FeedbackTest, EaseInOutIsAtTheMidpointAfterHalfASecond) {
  ItemCollectUI& r = Fly({0, 0, 0}, {0, 200, 0}, ItemCollectAnimType::EaseInOut);
  SceneObject* item = r.Item.get();
  StepBy(0.125f);
  // A linear flight would be at 200 * 0.125 = 25 here; the eased one must still be behind it.
  EXPECT_LT(item->transform().position().y, 200 * 0.125f);
  StepBy(0.125f);
  StepBy(0.25f);
  EXPECT_FLOAT_EQ(item->transform().position().y, 100);
}

TEST_F(FeedbackTest, EveryRecordAdvancesInTheFrameAnEarlierOneIsRemoved) {
  // Two neighbours finish in the same step (0.9 + 0.1 and 0.95 + 0.1). A loop that removed one and
  // then moved its index on would skip the record that slid into its place.
  Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::Linear, 0.9f);
  Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::Linear, 0.95f);
  Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::Linear, 0);
  Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::EaseInOut, 0.2f);
  StepBy(0.1f);
  ASSERT_EQ(lm->ItemCollects.size(), 2u);
  // The survivors keep their order and move by one step, not two or none: 0 becomes 0.1 and 0.2
  // becomes 0.3.
  EXPECT_FLOAT_EQ(lm->ItemCollects[0].Tick, 0.1f);
  EXPECT_FLOAT_EQ(lm->ItemCollects[1].Tick, 0.3f);
  EXPECT_EQ(lm->ItemCollects[1].AnimType, ItemCollectAnimType::EaseInOut);
}

TEST_F(FeedbackTest, RecordsWhoseElementOrWorldTargetIsGoneAreDropped) {
  ItemCollectUI& gone = Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::Linear);
  // Only the element goes; its record stays in the list for the controller to find with a dead
  // handle.
  w->Destroy(*gone.Item.get());
  ItemCollectUI& follow = Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::Linear);
  SceneObject& target = w->CreateObject("Target");
  follow.Space = ItemCollectFollowSpace::World;
  follow.TargetFollowTransform = &target;
  // Copied out because the record holding it is about to be dropped, and the next Fly may already
  // move it.
  Handle<SceneObject> followItem = follow.Item;
  Fly({0, 0, 0}, {10, 0, 0}, ItemCollectAnimType::Linear);
  w->Destroy(target);
  StepBy(0.1f);
  StepBy(0.1f);
  ASSERT_EQ(lm->ItemCollects.size(), 1u);
  // The healthy record took both steps, 0.1 + 0.1, so dropping the two before it cost it no frame.
  EXPECT_FLOAT_EQ(lm->ItemCollects[0].Tick, 0.2f);
  EXPECT_FALSE(followItem);  // an element left with nowhere to go is taken away
}

TEST_F(FeedbackTest, CollectCoinFliesACopyToTheCoinIconAndCountsItThere) {
  lm->CoinCollectPref = Parse(R"({"name": "Coin", "position": [10, 20, 0], "scale": [1.5, 1.5, 1.5],
                                  "components": [{"type": "Image", "color": [1, 0.8, 0.1, 1]}]})");
  lm->CollectCoin();  // no object tagged "CoinCollectParent" yet: nothing
  EXPECT_TRUE(lm->ItemCollects.empty());

  SceneObject& parent = w->CreateObject("CoinBar", &canvas->transform());
  parent.tag = "CoinCollectParent";
  SceneObject& icon = w->CreateObject("CoinIcon", &parent.transform());
  icon.transform().SetPosition({410, 900, 0});
  lm->CoinIcon = icon.AddComponent<Image>();
  // Set aside so that the missing template is the only thing wrong in the next call; the parent
  // and icon are in place by now.
  auto pref = lm->CoinCollectPref;
  lm->CoinCollectPref = nullptr;
  lm->CollectCoin();  // no template: nothing
  EXPECT_TRUE(lm->ItemCollects.empty());

  lm->CoinCollectPref = pref;
  const int coins = GameData::Main->CoinCount;
  lm->CollectCoin();
  ASSERT_EQ(lm->ItemCollects.size(), 1u);
  const ItemCollectUI& r = lm->ItemCollects[0];
  SceneObject* coin = r.Item.get();
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->transform().parent(), &parent.transform());
  EXPECT_EQ(r.AnimType, ItemCollectAnimType::EaseInOut);
  EXPECT_TRUE(r.ColorAnim);
  EXPECT_FALSE(r.ScaleAnim);
  const Vec3 start = coin->transform().position();
  EXPECT_EQ(r.StartPosition, start);
  Handle<SceneObject> h = coin;
  StepBy(0.25f);
  StepBy(0.25f);
  // After 0.5 s the eased flight is at its midpoint, halfway between where the copy appeared and
  // the icon's x of 410. The scale stays at the template's 1.5 because ScaleAnim is off.
  EXPECT_FLOAT_EQ(coin->transform().position().x, (start.x + 410) / 2);
  EXPECT_FLOAT_EQ(coin->transform().localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(coin->GetComponent<Image>()->color.a, 0.5f);
  EXPECT_EQ(GameData::Main->CoinCount, coins) << "counted when it lands, not before";
  const int writes = w.store.writes;
  // The new record starts at Tick 0 while the first is at 0.5. The next 0.5 s lands the first and
  // leaves the second halfway; the 0.6 s after that lands the second, and one write stores both
  // coins.
  lm->CollectCoin();  // a second one, in flight as the first lands
  StepBy(0.5f);
  EXPECT_FALSE(h);
  EXPECT_EQ(GameData::Main->CoinCount, coins + 1);
  EXPECT_EQ(w.store.writes, writes) << "saved once the last coin of the shower is in";
  StepBy(0.6f);
  EXPECT_EQ(GameData::Main->CoinCount, coins + 2);
  EXPECT_EQ(w.store.writes, writes + 1);
  EXPECT_EQ(Stored().CoinCount, coins + 2);
  EXPECT_EQ(lm->coinsThisLevel(), 2);
}

TEST_F(FeedbackTest, EmojiPicksTheLastPictureTwiceAsOften) {
  SceneObject* bubble = Bubble({"A", "B", "C"}, {});
  std::map<std::string, int> seen;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    // The picture is chosen during the call, before the bubble opens, so it can be read without
    // stepping the world.
    lm->ShowEmoji(true, &w->CreateObject("Head"));
    ++seen[Picture(bubble)];
  }
  // With 4000 draws the standard deviation of a share is about 0.007 to 0.008, so 0.03 is roughly
  // four of them: wide enough for chance, far too narrow for an even three-way split.
  EXPECT_NEAR(seen["A"] / double(n), 0.25, 0.03);
  EXPECT_NEAR(seen["B"] / double(n), 0.25, 0.03);
  EXPECT_NEAR(seen["C"] / double(n), 0.5, 0.03);
}

TEST_F(FeedbackTest, EmojiWithNoPicturesShowsNothing) {
  SceneObject* bubble = Bubble({"Smile"}, {});
  SceneObject& head = w->CreateObject("Head");
  lm->ShowEmoji(false, &head);
  EXPECT_FALSE(lm->EmojiActive);
  // Well past the 0.05 s wait, so a display wrongly left pending would have opened by now.
  w.Run(0.2f);
  EXPECT_FALSE(bubble->activeSelf());
  lm->ShowEmoji(true, &head);
  w.Run(1);
  lm->ShowEmoji(false, &head);  // the running display goes on
  EXPECT_TRUE(bubble->activeSelf());
  EXPECT_EQ(Picture(bubble), "Smile");
}

TEST_F(FeedbackTest, ASecondEmojiReplacesTheFirstAndShowsItsFullTime) {
  SceneObject* bubble = Bubble({"Smile"}, {"Frown"});
  SceneObject& head = w->CreateObject("Head");
  lm->ShowEmoji(true, &head);
  EXPECT_TRUE(lm->EmojiActive);
  EXPECT_FALSE(bubble->activeSelf());  // pending for 0.05 s
  w.Run(0.1f);
  EXPECT_TRUE(bubble->activeSelf());
  EXPECT_EQ(Picture(bubble), "Smile");
  w.Run(0.9f);
  lm->ShowEmoji(false, &head);
  EXPECT_FALSE(bubble->activeSelf());  // hidden at once
  EXPECT_EQ(Picture(bubble), "Frown");
  w.Run(0.1f);
  EXPECT_TRUE(bubble->activeSelf());
  // 0.1 + 1.15 puts this 1.25 s after the second call, and the next run ends at 1.45 s: the
  // display has to close between the two.
  w.Run(1.15f);  // past the first display's end, within the second's
  EXPECT_TRUE(bubble->activeSelf());
  w.Run(0.2f);
  EXPECT_FALSE(bubble->activeSelf());
  EXPECT_FALSE(lm->EmojiActive);
  EXPECT_FALSE(lm->EmojiShow.Running());
}

}  // namespace
}  // namespace hue::test
