// Review pictures of every phase a player sees (puzzle, run, war, the castle filling,
// win and loss) at the game's own size and at a tall phone's, written under the build
// folder (review/<width>x<height>/) and checked where it matters: the trail behind the
// runner and the crowd in the spray's colour, the castle's fill, and the score labels of
// the win and loss menus inked. One play per size; only the pictures kept are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SceneWindowFixture.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/Bot.h"
#include "game/GameReport.h"
#include "game/GameTypes.h"
#include "objects/Castle.h"
#include "objects/ColorGate.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

namespace fs = std::filesystem;

// Light and shade scale a colour: hues compare by the colour over its brightest channel.
bool ShotHue(Color p, Color c, float tol = 0.2f) { return SameHue(p, c, tol, 0.15f); }
float Distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

struct ShotSize {
  int w, h;
};

class ReviewShotTest : public ::testing::TestWithParam<ShotSize>, protected SceneWindow {
 protected:
  void SetUp() override {
    W = GetParam().w;
    H = GetParam().h;
    dir = fs::path(HUE_REVIEW_DIR) / (std::to_string(W) + "x" + std::to_string(H));
    fs::create_directories(dir);
    OpenWindow(W, H);
    if (HasFatalFailure()) return;
    LoadScene("scenes/game");
  }

  // Frames played without drawing them: the picture is drawn only when kept.
  void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      bot.Act(*tw);
      tw->Step(TestWorld::kDt);
    }
  }
  template <class Until>
  bool PlayUntil(Until until, int limit = 4000) {
    for (int k = 0; k < limit && !until(); ++k) Play(1);
    return until();
  }
  Screenshot Shot(const char* name) {
    bot.Act(*tw);
    Screenshot shot = test::Must(loop->Capture(1, TestWorld::kDt));
    EXPECT_TRUE(test::Ok(shot.WritePng((dir / (std::string(name) + ".png")).string())));
    return shot;
  }

  // Where a world point is seen, when it is on screen and nothing of the UI is drawn over
  // it (panels as large as the screen aside).
  bool Seen(Vec3 p, Vec2& at) {
    Vec3 s = Camera::main(*tw)->WorldToScreenPoint(p);
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= W || s.y >= H) return false;
    for (Graphic* g : tw->FindObjectsOfType<Graphic>()) {
      if (!g->isActiveAndEnabled() || g->color.a < 0.05f || !g->rectTransform()) continue;
      const Rect r = g->rectTransform()->screenRect();
      if (r.width * r.height < 0.5f * W * H && r.Contains({s.x, s.y})) return false;
    }
    at = {s.x, s.y};
    return true;
  }
  // The screen box a standing figure covers, feet to head.
  bool FigureBox(Vec3 feet, Rect& box) {
    Vec2 a, b;
    if (!Seen(feet, a) || !Seen(feet + Vec3{0, 2.0f, 0}, b)) return false;
    const float half = std::fabs(b.y - a.y) * 0.45f + 2;
    box = {std::min(a.x, b.x) - half, std::min(a.y, b.y) - 2, std::fabs(b.x - a.x) + 2 * half,
           std::fabs(b.y - a.y) + 4};
    return true;
  }

  // Crowd members seen, and how many of those wear their colour at the chest.
  void CountCrowd(const Screenshot& shot, int& seen, int& coloured) {
    seen = coloured = 0;
    for (const Handle<Ally>& a : Player::Main->Allys) {
      Vec2 at;
      if (!a || !Seen(a->transform().position() + Vec3{0, 0.9f, 0}, at)) continue;
      ++seen;
      coloured += ShotHue(shot.At(static_cast<int>(at.x), static_cast<int>(at.y)), a->SkinColor);
    }
  }

  // Pixels of the castle's fill colour (in light or shade) within the castle body's screen box.
  int CastleFillPixels(const Screenshot& shot, Color fill) {
    MeshRenderer* body = nullptr;
    for (MeshRenderer* r : tw->FindObjectsOfType<MeshRenderer>())
      if (r->gameObject().name == "Body" && Castle::Instance && r->transform().IsChildOf(Castle::Instance->transform()))
        body = r;
    if (!body || !body->mesh) return -1;
    const Bounds b = body->mesh->bounds();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 8; ++k) {
      Vec3 local{k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z};
      Vec3 s = Camera::main(*tw)->WorldToScreenPoint(body->transform().TransformPoint(local));
      if (s.z <= 0) continue;
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    int n = 0;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(H, static_cast<int>(y1)); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x < std::min(W, static_cast<int>(x1)); ++x)
        n += ShotHue(shot.At(x, y), fill, 0.12f);
    return n;
  }

  // Each score label of the menu shown: its text is a number, and the box it fills holds ink of its
  // colour, neither nothing nor a solid block.
  void ExpectScoreLabelsInked(const Screenshot& shot, SceneObject& shown, const char* menu) {
    int labels = 0;
    for (const auto* list : {&LevelManager::Instance->MainScoreText, &LevelManager::Instance->BestScoreText})
      for (const Handle<Text>& t : *list) {
        if (!t || !t->gameObject().activeInHierarchy() || !t->transform().IsChildOf(shown.transform())) continue;
        ++labels;
        EXPECT_FALSE(t->text.empty()) << menu;
        EXPECT_TRUE(std::all_of(t->text.begin(), t->text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            << menu << " label says " << t->text;
        const Rect r = t->gameObject().GetComponent<UIRect>()->screenRect();
        int ink = 0, area = 0;
        for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(H, static_cast<int>(r.yMax())); ++y)
          for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(W, static_cast<int>(r.xMax())); ++x) {
            ++area;
            ink += Distance(shot.At(x, y), t->color) < 0.25f;
          }
        ASSERT_GT(area, 0) << menu << " label " << t->gameObject().name << " is off screen";
        EXPECT_GT(ink, area / 200 + 8) << menu << " label " << t->gameObject().name << " shows no digits";
        EXPECT_LT(ink, area * 9 / 10) << menu << " label " << t->gameObject().name << " is a solid block";
      }
    EXPECT_GE(labels, 2) << menu << " shows the score and the best score";
  }

  int W = 0, H = 0;
  fs::path dir;
  Bot bot{2};
};

TEST_P(ReviewShotTest, EveryPhaseShowsWhatItMust) {
  LevelManager* lm = LevelManager::Instance.get();
  Player* player = Player::Main.get();
  ASSERT_TRUE(lm && player);

  Play(20);
  Shot("1_puzzle");
  EXPECT_EQ(GameReport::Collect(*tw)["phase"], "Puzzle");

  // The run: the road just behind the runner, where no figure stands, shows the trail.
  // Taken where no gate stands between the camera and the crowd.
  auto gateBetween = [&] {
    const float camZ = Camera::main(*tw)->transform().position().z - 1;
    const float crowdZ = player->transform().position().z + 1;
    for (ColorGate* g : tw->FindObjectsOfType<ColorGate>())
      if (g->transform().position().z > camZ && g->transform().position().z < crowdZ) return true;
    return false;
  };
  ASSERT_TRUE(
      PlayUntil([&] { return player->Allys.size() >= 3 && player->transform().position().z > 30 && !gateBetween(); }));
  Screenshot run = Shot("2_run");
  std::vector<Color> sprays{player->SprayColor};
  for (ColorGate* g : tw->FindObjectsOfType<ColorGate>()) sprays.push_back(g->GateColor);
  std::vector<Rect> figures;
  Rect box;
  for (Ally* a : tw->FindObjectsOfType<Ally>())
    if (FigureBox(a->transform().position(), box)) figures.push_back(box);
  if (FigureBox(player->transform().position(), box)) figures.push_back(box);
  for (const Handle<Ally>& a : player->Allys)
    if (a) sprays.push_back(a->SkinColor);  // the colours the spray had when they joined
  // Of the road between z0 and z1 from the runner, the samples seen and those in a spray colour.
  const Vec3 runner = player->transform().position();
  auto trailOn = [&](float z0, float z1, int& road, int& trail) {
    road = trail = 0;
    for (float dz = z0; dz <= z1; dz += 0.25f)
      for (float dx = -2.0f; dx <= 2.0f; dx += 0.1f) {
        Vec2 at;
        if (!Seen({runner.x + dx, 0.02f, runner.z + dz}, at)) continue;
        if (std::any_of(figures.begin(), figures.end(), [&](const Rect& f) { return f.Contains(at); })) continue;
        ++road;
        const Color px = run.At(static_cast<int>(at.x), static_cast<int>(at.y));
        trail += std::any_of(sprays.begin(), sprays.end(), [&](Color c) { return ShotHue(px, c); });
      }
  };
  int behind = 0, trail = 0, ahead = 0, paintedAhead = 0;
  trailOn(-6, -1, behind, trail);
  trailOn(18, 22, ahead, paintedAhead);  // past where the spray lands: not yet painted
  ASSERT_GE(behind, 10) << "the road behind the runner is in view";
  ASSERT_GE(ahead, 10) << "the road ahead is in view";
  EXPECT_GE(trail * 12, behind) << "the trail behind the runner wears the spray's colour (" << trail << " of " << behind
                                << ")";
  EXPECT_GT(trail * ahead, 3 * paintedAhead * behind + 1)
      << "the spray's colour behind the runner is its trail, not the road's (" << trail << " of " << behind
      << " behind, " << paintedAhead << " of " << ahead << " ahead)";
  int seen = 0, coloured = 0;
  CountCrowd(run, seen, coloured);
  ASSERT_GE(seen, 2);
  EXPECT_GE(coloured * 2, seen) << "the crowd wears the spray colour";

  // The war at the castle: the crowd still in its colour; the castle not yet filled.
  ASSERT_TRUE(PlayUntil([&] { return player->Attacking; }));
  Play(40);
  Screenshot war = Shot("3_war");
  CountCrowd(war, seen, coloured);
  EXPECT_GE(coloured * 2, seen) << "the crowd at war wears its colour";
  ASSERT_TRUE(Castle::Instance && Castle::Instance->FillMaterial);
  const Color fill = Castle::Instance->FillMaterial->GetColor("_FillColor");
  const int before = CastleFillPixels(war, fill);
  ASSERT_GE(before, 0) << "the castle has a body";

  // Won: the castle fills with colour as the runner rides it.
  ASSERT_TRUE(PlayUntil([&] { return Castle::Instance->currentFillValue() > 0.6f; }));
  Screenshot castle = Shot("4_castle_fill");
  const int after = CastleFillPixels(castle, fill);
  EXPECT_GT(after, before * 2 + W * H / 400)
      << "the filled castle shows its fill colour (" << before << " before, " << after << " now)";

  // The level after this one, built when the win menu's button is tapped, is lost: a road to
  // the finish with nobody on it.
  std::ifstream in(std::string(HUE_SOURCE_DIR) + "/tests/e2e/levels/RoadToTheFinish.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto fixture = std::make_shared<Template>("e2e/RoadToTheFinish");
  ASSERT_TRUE(test::Ok(fixture->Parse(text.str(), library)));
  lm->DebugLevel = fixture;
  ASSERT_TRUE(PlayUntil([&] { return lm->WinMenu && lm->WinMenu->activeInHierarchy(); }));
  ExpectScoreLabelsInked(Shot("5_win"), *lm->WinMenu, "the win menu");

  ASSERT_TRUE(PlayUntil([&] { return lm->GameOverMenu && lm->GameOverMenu->activeInHierarchy(); }))
      << GameReport::Collect(*tw).dump();
  EXPECT_EQ(GameReport::Outcome(*lm), "lost");
  ExpectScoreLabelsInked(Shot("6_loss"), *lm->GameOverMenu, "the loss menu");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ReviewShotTest, ::testing::Values(ShotSize{540, 960}, ShotSize{1080, 2400}),
                         [](const ::testing::TestParamInfo<ShotSize>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
}  // namespace hue::test
