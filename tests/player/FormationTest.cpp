#include <gtest/gtest.h>

#include <vector>

#include "crowd/CrowdFixture.h"
#include "player/Player.h"

namespace hue::test {
namespace {

class FormationTest : public CrowdFixture {};

void ExpectSlot(Vec3 got, Vec3 want, int i) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << "member " << i;
  EXPECT_EQ(got.y, 0) << "member " << i;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << "member " << i;
}

TEST_F(FormationTest, SlotsAndZoomFollowTheBlockWidth) {
  struct Case {
    int members;
    std::vector<Vec3> firstSlots;  // in member order
    float zoom;
  };
  const Case cases[] = {
      {0, {}, 1.0f},
      {1, {{-0.15f, 0, -2}}, 1.08f},
      {2, {{0.35f, 0, -2}, {-0.65f, 0, -2}}, 1.16f},
      {5, {{-0.15f, 0, -3}, {-1.15f, 0, -3}, {0.85f, 0, -2}, {-0.15f, 0, -2}, {-1.15f, 0, -2}}, 1.24f},
      // ceil(sqrt(26)) is 6, held to 5 columns: six rows, the first joiner alone at the back.
      {26, {{-2.15f, 0, -7}, {1.85f, 0, -6}}, 1.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    player->Allys.clear();
    std::vector<Ally*> crowd;
    for (int i = 0; i < c.members; ++i) crowd.push_back(Member());
    player->UpdateFormations();
    ASSERT_EQ(player->AllyPos.size(), static_cast<size_t>(c.members));
    for (size_t i = 0; i < c.firstSlots.size(); ++i) {
      ExpectSlot(player->AllyPos[i], c.firstSlots[i], static_cast<int>(i));
      EXPECT_EQ(crowd[i]->PosOffset.x, player->AllyPos[i].x);
      EXPECT_EQ(crowd[i]->PosOffset.z, player->AllyPos[i].z);
    }
    if (c.members == 26) ExpectSlot(player->AllyPos.back(), {-2.15f, 0, -2}, 25);
    EXPECT_NEAR(player->currentZoom(), c.zoom, 1e-5f);
  }
}

TEST_F(FormationTest, StrongerRolesTakeTheFrontRowFromTheLeft) {
  std::vector<Ally*> normals;
  for (int i = 0; i < 4; ++i) normals.push_back(Member());
  Ally* rainbow = Member(AllyType::Rainbow);
  Ally* last = Member();  // joins after the rainbow figure but still stands behind it
  ASSERT_EQ(player->Allys.size(), 6u);
  EXPECT_EQ(player->Allys.back().get(), rainbow);
  EXPECT_EQ(player->Allys[4].get(), last);
  ExpectSlot(rainbow->PosOffset, {-1.15f, 0, -2}, 5);
  // The earliest joiner stands at the very back.
  ExpectSlot(normals[0]->PosOffset, {0.85f, 0, -3}, 0);
}

TEST_F(FormationTest, AddingTwiceKeepsOneEntryAndLayoutDropsTheFallen) {
  Ally* a = Member();
  Ally* b = Member();
  player->AddAlly(a);
  EXPECT_EQ(player->Allys.size(), 2u);
  w->Destroy(b->gameObject());
  player->RemoveAlly(nullptr);  // not a member: only a new layout, which drops the doomed figure
  ASSERT_EQ(player->Allys.size(), 1u);
  ExpectSlot(a->PosOffset, {-0.15f, 0, -2}, 0);
}

TEST_F(FormationTest, RandomMemberDoublesTheLast) {
  EXPECT_EQ(player->GetRandomAlly(), nullptr);
  Ally* m[3] = {Member(), Member(), Member()};
  int hits[3] = {0, 0, 0};
  const int draws = 40000;
  for (int i = 0; i < draws; ++i) {
    Ally* a = player->GetRandomAlly();
    for (int k = 0; k < 3; ++k) hits[k] += a == m[k];
  }
  EXPECT_NEAR(hits[0] / double(draws), 0.25, 0.01);
  EXPECT_NEAR(hits[1] / double(draws), 0.25, 0.01);
  EXPECT_NEAR(hits[2] / double(draws), 0.5, 0.01);
}

}  // namespace
}  // namespace hue::test
