#include <gtest/gtest.h>

#include <cmath>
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

// Members standing on his line take the sides in turn; rows fill from the back.
TEST_F(FormationTest, SlotsAndZoomFollowTheBlockWidth) {
  struct Case {
    int members;
    std::vector<Vec3> firstSlots;  // in member order
    float zoom;
  };
  const Case cases[] = {
      {0, {}, 1.0f},
      {1, {{-0.9f, 0, -2.0f}}, 1.08f},
      {2, {{-0.9f, 0, -2.0f}, {0.9f, 0, -2.0f}}, 1.16f},
      // Three columns: rows of four, two on each side; the last joiner alone in front.
      {5, {{-0.9f, 0, -3.2f}, {0.9f, 0, -3.2f}, {-1.8f, 0, -3.2f}, {1.8f, 0, -3.2f}, {-0.9f, 0, -2.0f}}, 1.24f},
      // ceil(sqrt(26)) is 6, held to 5 columns: rows of six, the last two in front.
      {26, {{-0.9f, 0, -6.8f}, {0.9f, 0, -6.8f}, {-1.8f, 0, -6.8f}, {1.8f, 0, -6.8f}, {-2.7f, 0, -6.8f}}, 1.4f},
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
    if (c.members == 26) {
      ExpectSlot(player->AllyPos[24], {-0.9f, 0, -2.0f}, 24);
      ExpectSlot(player->AllyPos[25], {0.9f, 0, -2.0f}, 25);
    }
    EXPECT_NEAR(player->currentZoom(), c.zoom, 1e-5f);
  }
}

// Nobody stands in his lane behind him, where the camera would see the figure instead of
// him; as the crowd grows, each member keeps its side of him (near him) and steps back.
TEST_F(FormationTest, TheCrowdGrowsInWingsThatKeepTheirSide) {
  std::vector<Ally*> crowd;
  std::vector<Vec3> before;
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    // Each joiner comes from ahead, on either side by turns; the others stand at their slots.
    crowd.push_back(Member(AllyType::Normal, {n % 3 == 0 ? 1.5f : -1.5f, 0, 8}));
    for (size_t i = 0; i < crowd.size(); ++i) {
      const Vec3 slot = crowd[i]->PosOffset;
      EXPECT_GE(std::fabs(slot.x), 0.9f - 1e-5f) << "member " << i << " stands in his lane";
      EXPECT_LE(std::fabs(slot.x), 2.7f + 1e-5f) << "member " << i << " leaves the road";
      EXPECT_LT(slot.z, -1.0f) << "member " << i;
      if (i < before.size()) {
        // Deep enough behind him a figure passes below him on the screen.
        if (slot.z > -Ally::kLeaderShadowDepth) {
          EXPECT_EQ(slot.x > 0, before[i].x > 0) << "member " << i << " crosses behind him";
        }
        // A join that keeps the rows' width adds to the front row or steps the rest back.
        if (n != 5 && n != 17) {
          EXPECT_LE(slot.z, before[i].z + 1e-5f) << "member " << i << " moves up";
        }
      }
    }
    before.clear();
    for (Ally* a : crowd) {
      before.push_back(a->PosOffset);
      a->transform().SetPosition(player->transform().position() + a->PosOffset);
    }
  }
}

// In a row each keeps the side of his line it stands on, the nearest to him inside, unless
// that side is full.
TEST_F(FormationTest, ARowKeepsEachMembersSide) {
  Ally* far = Member(AllyType::Normal, {2, 0, 0});
  Ally* near = Member(AllyType::Normal, {1, 0, 4});
  Ally* left = Member(AllyType::Normal, {-1, 0, 0});
  // Two columns: rows of two. The back row's two both stand right: the one still on its
  // way, ahead of him, crosses.
  ExpectSlot(far->PosOffset, {0.9f, 0, -3.2f}, 0);
  ExpectSlot(near->PosOffset, {-0.9f, 0, -3.2f}, 1);
  ExpectSlot(left->PosOffset, {-0.9f, 0, -2.0f}, 2);
  Ally* right = Member(AllyType::Normal, {3, 0, 0});
  ExpectSlot(right->PosOffset, {0.9f, 0, -2.0f}, 3);
  // Four members standing far right and left take the inner lanes of their sides.
  player->Allys.clear();
  Ally* a = Member(AllyType::Normal, {-2.5f, 0, 0});
  Ally* b = Member(AllyType::Normal, {2.5f, 0, 0});
  Ally* c = Member(AllyType::Normal, {-0.5f, 0, 0});
  Ally* d = Member(AllyType::Normal, {3.0f, 0, 0});
  Ally* e = Member(AllyType::Normal, {0.5f, 0, 0});  // a fifth makes rows of four
  ExpectSlot(c->PosOffset, {-0.9f, 0, -3.2f}, 2);
  ExpectSlot(a->PosOffset, {-1.8f, 0, -3.2f}, 0);
  ExpectSlot(b->PosOffset, {0.9f, 0, -3.2f}, 1);
  ExpectSlot(d->PosOffset, {1.8f, 0, -3.2f}, 3);
  ExpectSlot(e->PosOffset, {0.9f, 0, -2.0f}, 4);
}

TEST_F(FormationTest, StrongerRolesRunInTheFrontRow) {
  std::vector<Ally*> normals;
  for (int i = 0; i < 4; ++i) normals.push_back(Member());
  Ally* rainbow = Member(AllyType::Rainbow);
  Ally* last = Member();  // joins after the rainbow figure but still stands behind it
  ASSERT_EQ(player->Allys.size(), 6u);
  EXPECT_EQ(player->Allys.back().get(), rainbow);
  EXPECT_EQ(player->Allys[4].get(), last);
  ExpectSlot(rainbow->PosOffset, {0.9f, 0, -2.0f}, 5);
  ExpectSlot(last->PosOffset, {-0.9f, 0, -2.0f}, 4);
  // The earliest joiner stands in the back row.
  ExpectSlot(normals[0]->PosOffset, {-0.9f, 0, -3.2f}, 0);
}

TEST_F(FormationTest, AddingTwiceKeepsOneEntryAndLayoutDropsTheFallen) {
  Ally* a = Member();
  Ally* b = Member();
  player->AddAlly(a);
  EXPECT_EQ(player->Allys.size(), 2u);
  w->Destroy(b->gameObject());
  player->RemoveAlly(nullptr);  // not a member: only a new layout, which drops the doomed figure
  ASSERT_EQ(player->Allys.size(), 1u);
  ExpectSlot(a->PosOffset, {-0.9f, 0, -2.0f}, 0);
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
