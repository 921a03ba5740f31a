// A scripted run of the first level drawn the way the window draws it: the road behind
// the runner shows the spray's colour, and after the colour gate the trail takes the
// gate's colour. Set HUE_SHOT_DIR to keep the pictures.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "SceneWindowFixture.h"
#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/LevelManager.h"
#include "game/GameTypes.h"
#include "objects/ColorGate.h"
#include "obstacles/Bridge.h"
#include "painting/SprayPaint.h"
#include "platform/AssetLoaders.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

class PaintedRoadTest : public SceneWindowTest<270, 480> {
 protected:
  // A finger's drag from one point to another over a few frames.
  void Drag(Vec2 from, Vec2 to) {
    PushMouse(SDL_MOUSEBUTTONDOWN, from);
    Shoot(1);
    for (int k = 1; k <= 4; ++k) {
      float f = static_cast<float>(k) / 4;
      PushMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      Shoot(1);
    }
    PushMouse(SDL_MOUSEBUTTONUP, to);
    Shoot(30);
  }
  // A piece into every slot of the puzzle, then its next button: the level waits for a press.
  void SolvePuzzle() {
    LevelManager* lm = LevelManager::Instance.get();
    ASSERT_TRUE(lm);
    SprayCombiner& puzzle = *lm->SManager;
    std::vector<PipePart*> pieces;
    for (Transform* c : lm->MultiplierSlots->transform().children())
      if (!c->gameObject().destroying()) pieces.push_back(c->gameObject().GetComponent<PipePart>());
    ASSERT_GE(pieces.size(), puzzle.Grids.size());
    for (size_t k = 0; k < puzzle.Grids.size(); ++k) {
      Vec3 from = puzzle.Cam->WorldToScreenPoint(pieces[k]->transform().position());
      Vec3 to = puzzle.Grids[k]->position();
      Drag({from.x, from.y}, {to.x, to.y});
      ASSERT_TRUE(pieces[k]->Attached) << "piece " << k;
    }
    Rect next = Find("Puzzle/PuzzleCanvas/NextButton").GetComponent<UIRect>()->screenRect();
    Tap(next.center());
    ASSERT_TRUE(lm->ReadyToPlay);
  }
  void Tap(Vec2 p) {
    PushMouse(SDL_MOUSEBUTTONDOWN, p);
    Shoot(1);
    PushMouse(SDL_MOUSEBUTTONUP, p);
    Shoot(2);
  }
  SceneObject& Find(const char* path) {
    Transform* t = root->transform().Find(path);
    EXPECT_TRUE(t) << path;
    return t->gameObject();
  }

  // The share of road points between z0 and z1 across the sprayed lane (the middle of
  // the road, where the runner aims) whose pixel shows the hue of `c`.
  float ShareOfHue(const Screenshot& shot, float z0, float z1, Color c) {
    Camera* cam = Camera::main(*tw);
    int n = 0, of = 0;
    for (float z = z0; z <= z1; z += 0.25f)
      for (float x = -0.25f; x <= 0.25f; x += 0.125f) {
        Vec3 s = cam->WorldToScreenPoint({x, 0, z});
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= kW || s.y >= kH) continue;
        ++of;
        n += SameHue(shot.At(static_cast<int>(s.x), static_cast<int>(s.y)), c);
      }
    return of ? static_cast<float>(n) / static_cast<float>(of) : 0.0f;
  }
  // Runs until the runner is at z or the level's run is over.
  void RunTo(float z) {
    Player* p = Player::Main.get();
    for (int guard = 0; p->transform().position().z < z && p->isPlaying() && guard < 3000; ++guard) Shoot(1);
  }
  // The game scene, on the level of that number in a saved record, up to its puzzle.
  void Launch(int level) {
    if (level > 1) {
      ASSERT_TRUE(tw.store.SetString("GameData", "{\"LevelIdx\": " + std::to_string(level) + "}"));
    }
    LoadScene("scenes/game");
    Shoot(60, ("puzzle" + std::to_string(level)).c_str());
  }
  // A press low on the screen, away from the menus, then a drag of `ahead` of the
  // screen's height up, which carries the aim further ahead; the finger stays down.
  void PressAndHold(float ahead = 0, float aside = 0) {
    const Vec2 at{kW * 0.5f, kH * 0.3f};
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    Shoot(1);
    for (int k = 1; k <= 4 && (ahead > 0 || aside != 0); ++k) {
      const float f = static_cast<float>(k) / 4;
      PushMove({at.x + kW * aside * f, at.y + kH * ahead * f});
      Shoot(1);
    }
  }
};

TEST_F(PaintedRoadTest, TheTrailBehindTheRunnerShowsTheSprayAndTheGateChangesIt) {
  ASSERT_NO_FATAL_FAILURE(Launch(1));
  ASSERT_NO_FATAL_FAILURE(SolvePuzzle());
  Shoot(20, "waiting");
  Player* player = Player::Main.get();
  ASSERT_TRUE(player);
  ParticleEmitter* emitter = player->SprayCollisionParticle.get();
  ASSERT_TRUE(emitter);
  ASSERT_TRUE(emitter->gameObject().GetComponent<SprayPaint>()) << "the spray paints nothing";
  const Color start = player->SprayColor;
  const ColorGate* gate = nullptr;
  for (ColorGate* g : tw->FindObjectsOfType<ColorGate>()) gate = g;
  ASSERT_TRUE(gate);
  const float gateZ = gate->transform().position().z;
  // The gate's colour is none the level starts with, so its change always shows.
  EXPECT_FALSE(SameHue(gate->GateColor, start));

  // Press low on the screen, away from the menus, and hold: the runner runs and sprays
  // the middle of the road a few units ahead of itself.
  PressAndHold();
  ASSERT_TRUE(player->isPlaying());
  RunTo(gateZ - 4);
  Screenshot before = Shoot(1, "trail_before_gate");
  const float z = player->transform().position().z;
  EXPECT_GT(ShareOfHue(before, z - 6, z - 2, start), 0.5f) << "no spray colour behind the runner at z " << z;
  EXPECT_EQ(ShareOfHue(before, z - 6, z - 2, gate->GateColor), 0);

  // Well past the gate: the new trail is the gate's colour, the old one stays behind it.
  RunTo(gateZ + 14);
  ASSERT_TRUE(player->isPlaying());
  EXPECT_TRUE(SameHue(player->SprayColor, gate->GateColor));
  // The first level's crowd is large by now and runs on the trail right behind the runner:
  // taken out of the picture, so the road under it shows.
  for (const Handle<Ally>& a : player->Allys)
    if (a) a->gameObject().SetActive(false);
  Screenshot after = Shoot(1, "trail_after_gate");
  const float z2 = player->transform().position().z;
  EXPECT_GT(ShareOfHue(after, z2 - 6, z2 - 2, gate->GateColor), 0.5f) << "no gate colour behind the runner";
  EXPECT_EQ(ShareOfHue(after, z2 - 6, z2 - 2, start), 0);
}

// The second level's gap: sprayed from the road before it, the bridge fills, rises into
// place and carries the runner over; it shows the paint on its planks.
TEST_F(PaintedRoadTest, ASprayedBridgeFillsRisesAndCarriesTheRunner) {
  ASSERT_NO_FATAL_FAILURE(Launch(2));
  ASSERT_NO_FATAL_FAILURE(SolvePuzzle());
  Bridge* bridge = nullptr;
  for (Bridge* b : tw->FindObjectsOfType<Bridge>()) bridge = b;
  ASSERT_TRUE(bridge);
  Transform& root = *bridge->transform().parent();
  const float gapZ = root.position().z;
  Player* player = Player::Main.get();
  ASSERT_TRUE(player);

  // The aim some ten units ahead, so the spray reaches the bridge well before the runner.
  PressAndHold(0.14f);
  RunTo(gapZ - 12);
  Shoot(1, "bridge_sunk");
  EXPECT_LT(bridge->fillValue(), 1);
  for (int guard = 0; bridge->fillValue() < 0.5f && guard < 600; ++guard) Shoot(1);
  Shoot(1, "bridge_filling");
  for (int guard = 0; bridge->fillValue() < 1 && guard < 600; ++guard) Shoot(1);
  EXPECT_GE(bridge->fillValue(), 1);
  ASSERT_LT(player->transform().position().z, gapZ - 3) << "the bridge filled too late to rise in time";
  Shoot(45);
  Screenshot risen = Shoot(1, "bridge_risen");
  // The planks now lie flush with the road and show their paint: the spray's own.
  const Color fill = player->SprayColor;
  Camera* cam = Camera::main(*tw);
  int painted = 0, of = 0;
  for (float z = gapZ - 1.2f; z <= gapZ + 1.2f; z += 0.3f)
    for (float x = -2.5f; x <= 2.5f; x += 0.5f) {
      Vec3 s = cam->WorldToScreenPoint({x, 0.001f, z});
      ++of;
      painted += SameHue(risen.At(static_cast<int>(s.x), static_cast<int>(s.y)), fill, 0.2f);
    }
  EXPECT_GT(painted, of / 2) << painted << " of " << of;
  RunTo(gapZ + 6);
  Shoot(1, "bridge_crossed");
  EXPECT_TRUE(player->isPlaying()) << "the runner drowned on the bridge";
  EXPECT_GT(player->transform().position().z, gapZ + 5);
}

// Spraying only the roadside, the runner reaches the gap with the bridge still sunk and
// falls into the water.
TEST_F(PaintedRoadTest, AnUnsprayedBridgeLetsTheRunnerFall) {
  ASSERT_NO_FATAL_FAILURE(Launch(2));
  ASSERT_NO_FATAL_FAILURE(SolvePuzzle());
  Bridge* bridge = nullptr;
  for (Bridge* b : tw->FindObjectsOfType<Bridge>()) bridge = b;
  ASSERT_TRUE(bridge);
  const float gapZ = bridge->transform().parent()->position().z;
  Player* player = Player::Main.get();
  PressAndHold(0, 0.45f);  // the aim off the road's right side
  RunTo(gapZ + 4);
  EXPECT_FALSE(player->isPlaying()) << "the runner crossed a sunk bridge";
  EXPECT_LT(bridge->fillValue(), 0.5f);
  EXPECT_LT(player->transform().position().z, gapZ + 2.5f);
  Shoot(30, "drowning");
  Shoot(60, "drowned");
}

}  // namespace
}  // namespace hue::test
