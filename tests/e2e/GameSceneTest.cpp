// The game's real scene, played headless the way a player starts it: the puzzle of the
// saved level, pieces dragged into slots, the next button, the main menu, a replay, and
// the saved record across a restart of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "camera/CameraController.h"
#include "crowd/Ally.h"
#include "e2e/GameSceneFixture.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/anim/Animator.h"
#include "platform/core/WorldHash.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Image.h"

namespace hue::test {
namespace {

using GameSceneTest = GameSceneFixture;

// The stored plays end in a world hash: it must move with whatever a player sees change,
// the paint on the road, a figure's pose, the camera's view and the labels, and only then.
TEST_F(GameSceneTest, TheWorldHashSeesPaintPosesTheCameraAndTheLabels) {
  struct Row {
    const char* what;
    std::function<void()> change;
  };
  const Row rows[] = {
      {"nothing", [] {}},
      {"a splash on the road",
       [this] {
         Paintable* road = nullptr;
         for (Paintable* p : w->FindObjectsOfType<Paintable>())
           if (!road && p->texturesReady()) road = p;
         ASSERT_TRUE(road);
         // The middle of the surface's first triangle.
         const Mesh& m = *road->getRenderer()->drawnMesh();
         Vec3 mid;
         for (int k = 0; k < 3; ++k) mid = mid + m.positions[m.indices[static_cast<size_t>(k)]] * (1.0f / 3);
         PaintManager::instance->paint(road, road->transform().TransformPoint(mid), 0.3f, 0.1f, 0.9f,
                                       Color{1, 0, 0, 1});
       }},
      {"the runner's pose",
       [this] {
         Animator* a = Player::Main->gameObject().GetComponentInChildren<Animator>(true);
         a->SetTrigger("Dance1");
         a->Advance(0);  // taken at once, as the frame's animation step takes it
       }},
      {"the camera's view", [this] { lm->Cam->SnapView(lm->OnWinView.get()); }},
      {"the level label", [this] { Label("UI/MainMenu/Level").text = "Level 99"; }},
      {"the progress bar", [this] { lm->ProgressBar->fillAmount = 0.5f; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Launch();
    const uint64_t base = HashWorld(*w);
    r.change();
    const uint64_t after = HashWorld(*w);
    if (std::string(r.what) == "nothing") {
      EXPECT_EQ(after, base);
    } else {
      EXPECT_NE(after, base);
    }
  }
}

// Plays the puzzle through its controls, leaves it by the next button and comes back by the menu's
// replay. This shows that a replay keeps the level and colour but resets the puzzle's output and
// the spray power.
TEST_F(GameSceneTest, PuzzleThenNextButtonThenReplayOfTheSameLevel) {
  Launch();
  EXPECT_EQ(Phase(), "Puzzle");
  EXPECT_TRUE(Shown("Puzzle"));
  for (const char* menu : {"UI/MainMenu", "UI/InGameMenu", "UI/WinMenu", "UI/GameOverMenu"})
    EXPECT_FALSE(Shown(menu)) << menu;
  EXPECT_EQ(lm->currentTemplate()->name(), "levels/Static1");
  EXPECT_EQ(Label("UI/MainMenu/Level").text, "Level 1");
  // Taken as a copy before anything is played, so that it can be compared with the colour after
  // the replay.
  const Color startColour = Player::Main->SprayColor;

  std::vector<PipePart*> pieces = Pieces();
  ASSERT_EQ(pieces.size(), Puzzle().Grids.size());
  for (PipePart* p : pieces) EXPECT_EQ(p->gameObject().GetComponentInChildren<Text>()->text, p->LabelText());

  // Slots filled right to left; the next button refuses while a piece is left over.
  int32_t expected = 1;
  // Remembers which piece went into which slot, because the drag order is the reverse of the slot
  // order: with three pieces, slots 2, 1, 0.
  std::vector<PipePart*> bySlot(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    size_t slot = pieces.size() - 1 - k;
    Drag(*pieces[k], SlotScreen(static_cast<int>(slot)));
    ASSERT_TRUE(pieces[k]->Attached) << "piece " << k;
    EXPECT_EQ(pieces[k]->GridPos, static_cast<int>(slot));
    bySlot[slot] = pieces[k];
    if (k == 0) {
      Tap("Puzzle/PuzzleCanvas/NextButton");
      EXPECT_EQ(Phase(), "Puzzle") << "two pieces are left and two slots free";
    }
  }
  // Operations apply from slot 0 upward, whatever the drag order, and the order matters: from 1,
  // +10 then x2 gives 22, but x2 then +10 gives 12.
  for (PipePart* p : bySlot) expected = ApplyMultiplier(expected, p->Type, p->Value);
  EXPECT_EQ(Puzzle().CurrentOutput, expected);

  Tap("Puzzle/PuzzleCanvas/NextButton");
  EXPECT_EQ(Phase(), "Waiting");
  EXPECT_FALSE(Shown("Puzzle"));
  EXPECT_TRUE(Shown("UI/MainMenu"));
  // The output is scaled by 50 and clamped before it is doubled: 17 gives 0.68, 50 or more gives
  // 2, and a negative output gives 0.
  EXPECT_FLOAT_EQ(Player::Main->SprayPower, 2 * std::clamp(static_cast<float>(expected) / 50.0f, 0.0f, 1.0f));

  // The main menu's replay: the same level, the same colour, the puzzle again.
  Tap("UI/MainMenu/RestartButton");
  EXPECT_EQ(Phase(), "Puzzle");
  EXPECT_TRUE(Shown("Puzzle"));
  EXPECT_FALSE(Shown("UI/MainMenu"));
  EXPECT_EQ(lm->currentTemplate()->name(), "levels/Static1");
  EXPECT_EQ(GameData::Main->LevelIdx, 1);
  EXPECT_EQ(Player::Main->SprayColor, startColour);
  EXPECT_EQ(Player::Main->SprayPower, 1);
  // Gives the new pieces time to settle into their row, as Launch does after a start.
  w.Run(1);
  EXPECT_EQ(Pieces().size(), pieces.size());
  for (PipePart* p : Pieces()) EXPECT_FALSE(p->Attached);
  EXPECT_EQ(Puzzle().CurrentOutput, 1);
}

// Starts from a prepared record, changes one setting through the menu, then starts again to see
// that both the old values and the change were kept.
TEST_F(GameSceneTest, SavedRecordShowsAndSurvivesARestart) {
  GameData saved;
  saved.LevelIdx = 2;
  saved.CoinCount = 37;
  saved.UseSound = false;
  saved.LastLevelStartColor = 1;
  // The record has to be in the store before Launch, because the scene picks its level, labels and
  // colour from it.
  ASSERT_TRUE(w.store.SetString(GameData::kKey, saved.ToJson()));

  Launch();
  EXPECT_EQ(lm->currentTemplate()->name(), "levels/Static2");
  EXPECT_EQ(Label("UI/MainMenu/Level").text, "Level 2");
  EXPECT_EQ(Label("UI/TopBar/CoinBar/Coins").text, "37");
  EXPECT_EQ(Player::Main->SprayColor, lm->SprayColors[1]) << "a replay keeps the saved start colour";
  EXPECT_FALSE(Find("UI/MainMenu/SettingsPanel/SoundToggle/On").activeSelf());
  EXPECT_TRUE(Find("UI/MainMenu/SettingsPanel/SoundToggle/Off").activeSelf());

  // Through the settings panel, as a player does it.
  lm->StartGame();
  // StartGame goes past the puzzle without solving it. The settings button sits under the main
  // menu, which stays hidden during the puzzle.
  w.Step();
  Tap("UI/MainMenu/SettingsButton");
  ASSERT_TRUE(Shown("UI/MainMenu/SettingsPanel"));
  Tap("UI/MainMenu/SettingsPanel/VibrateToggle");
  Tap("UI/MainMenu/SettingsPanel/CloseButton");
  EXPECT_FALSE(Shown("UI/MainMenu/SettingsPanel"));
  EXPECT_FALSE(GameData::Main->UseVibrate);

  // The world is reset but the store stays, so the vibration switch can only show off below if the
  // tap was saved. Launch also points lm at the new scene's manager.
  Launch();
  EXPECT_EQ(Label("UI/MainMenu/Level").text, "Level 2");
  EXPECT_EQ(Label("UI/InGameMenu/Level").text, "Level 2");
  EXPECT_EQ(Label("UI/TopBar/CoinBar/Coins").text, "37");
  EXPECT_EQ(Player::Main->SprayColor, lm->SprayColors[1]);
  // Sound is off from the prepared record, vibration from the tap, so both sources of a saved
  // value are covered.
  for (const char* toggle : {"SoundToggle", "VibrateToggle"}) {
    std::string path = std::string("UI/MainMenu/SettingsPanel/") + toggle;
    EXPECT_FALSE(Find(path + "/On").activeSelf()) << toggle;
    EXPECT_TRUE(Find(path + "/Off").activeSelf()) << toggle;
  }
}

// Checks the references and the hierarchy that the scene has to provide, without playing.
TEST_F(GameSceneTest, RunnerAndCameraRigCarryWhatTheGameNeeds) {
  Launch();
  Player& p = *Player::Main;
  // Asserted in one go, because the lines below dereference several of these and would crash on a
  // missing one.
  ASSERT_TRUE(p.ShootColliders && p.ShootPoint && p.Gun && p.ShootTargetBall && p.ShootLine && p.SprayParticle &&
              p.SprayCollisionParticle && p.SpraySound && p.GunMaterial);
  int volumes = 0;
  for (Transform* c : p.ShootColliders->transform().children()) volumes += c->gameObject().tag == "SprayCol";
  EXPECT_GE(volumes, 10);
  // The runner's second child is shown with the gun; it carries the gun and its aim line.
  Transform& kit = *p.transform().GetChild(1);
  EXPECT_TRUE(p.Gun->transform().IsChildOf(kit));
  EXPECT_TRUE(p.ShootLine->transform().IsChildOf(kit));
  for (ParticleEmitter* e : {p.SprayParticle.get(), p.SprayCollisionParticle.get()})
    EXPECT_FALSE(e->transform().IsChildOf(p.ShootPoint->transform())) << "hiding the gun would silence the spray";
  EXPECT_TRUE(p.SpraySound->loop);
  // Set through the scene's overrides on its runner copy.
  EXPECT_EQ(p.Cam.get(), Find("CameraRig/Main Camera").GetComponent<Camera>());
  EXPECT_EQ(p.OnGameCameraView.get(), lm->OnGameView.get());
  // The list holds pointers to the handles, so the handles themselves are examined in place.
  for (const Handle<CameraView>* v : {&lm->OnIdleView, &lm->OnGameView, &lm->OnAttackView, &lm->OnWinView})
    EXPECT_NE(v->get(), nullptr);
  EXPECT_TRUE(Find("CameraViews/Lose").GetComponent<CameraView>());
  EXPECT_EQ(Camera::main(*w), Find("CameraRig/Main Camera").GetComponent<Camera>());
}

// --- the palette -----------------------------------------------------------------------

using Rgb = std::array<float, 3>;
using Mat3 = std::array<Rgb, 3>;

// Undoes the sRGB transfer curve, since the vision matrices and the XYZ sums below work on linear
// light. A mid value of 0.5 becomes about 0.214; values near black use the straight segment.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Dichromat simulation at full severity (the physiologically based 2009 model), on linear RGB.
constexpr Mat3 kNormal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row adds up to about 1, here and in the next matrix, so a grey with equal channels stays
// that grey and only hues shift.
constexpr Mat3 kProtanopia{
    {{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}}};
constexpr Mat3 kDeuteranopia{
    {{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}}};

// CIELAB (D65) of an sRGB colour as seen through `m`.
Rgb Lab(Color c, const Mat3& m) {
  Rgb lin{ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}, s{};
  // The matrices can leave the displayable range: pure green seen through protanopia gives red
  // 1.05 and blue -0.05. Clamping brings both back to 0..1.
  for (int i = 0; i < 3; ++i) s[i] = std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.0f, 1.0f);
  float X = 0.4124f * s[0] + 0.3576f * s[1] + 0.1805f * s[2];
  float Y = 0.2126f * s[0] + 0.7152f * s[1] + 0.0722f * s[2];
  float Z = 0.0193f * s[0] + 0.1192f * s[1] + 0.9505f * s[2];
  // Cube root, with a straight line near black. The two pieces meet at about 0.207 where t is
  // 0.008856.
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  // Dividing by the white point makes all three values about 1 for white, which then gives L 100
  // and a and b near 0. Y needs no division because its weights already add up to 1.
  float fx = f(X / 0.95047f), fy = f(Y), fz = f(Z / 1.08883f);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}
// Straight-line distance in Lab. (50, 0, 0) and (50, 15, 20) are 25 apart, which would just fail
// kApart, as the limits below have to be exceeded.
float DeltaE(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Compares each pair of spray colours, and each colour with three greys, under three kinds of
// vision. Four colours make 6 pairs and 12 grey comparisons per vision.
TEST_F(GameSceneTest, SprayColoursStayApartForColourBlindPlayersAndStandOutOnGrey) {
  Launch();
  const std::vector<Color>& palette = lm->SprayColors;
  ASSERT_GE(palette.size(), 4u);
  // Read from the built level, so a change of road material is tested too. If several ground
  // children have a renderer, the last one counts.
  Color road{};
  for (Transform* c : lm->currentLevel()->transform().children())
    if (c->gameObject().tag == "Ground")
      if (auto* r = c->gameObject().GetComponent<MeshRenderer>()) road = r->materials[0]->GetColor("_BaseColor");
  ASSERT_GT(road.a, 0) << "the level has a road";
  const Color greys[] = {road, {0.5f, 0.5f, 0.5f, 1}, {0.62f, 0.62f, 0.64f, 1}};

  // A difference of about 2.3 is just noticeable side by side; 25 keeps two sprays
  // telling apart at a glance as small, moving particles, and 30 keeps paint visible on
  // the grey road and figures (more than any two neighbouring shades of the road itself).
  constexpr float kApart = 25, kOnGrey = 30;
  struct Vision {
    const char* name;
    const Mat3* m;
  };
  for (const Vision& v :
       {Vision{"normal", &kNormal}, Vision{"protanopia", &kProtanopia}, Vision{"deuteranopia", &kDeuteranopia}}) {
    for (size_t i = 0; i < palette.size(); ++i) {
      // Starting at i + 1 visits each pair once and never compares a colour with itself, which
      // would give 0.
      for (size_t j = i + 1; j < palette.size(); ++j)
        EXPECT_GT(DeltaE(Lab(palette[i], *v.m), Lab(palette[j], *v.m)), kApart)
            << v.name << ": colours " << i << " and " << j;
      for (const Color& g : greys)
        EXPECT_GT(DeltaE(Lab(palette[i], *v.m), Lab(g, *v.m)), kOnGrey) << v.name << ": colour " << i << " on grey";
    }
  }
}

// The guards are the enemy's paint: one colour on their bodies, their bursts and splats
// (both take the figure's own colour) and the war count's icon, apart from every colour
// a level can give the spray, for colour-blind eyes too, so a fight reads at a glance; and
// far from red, so a fallen guard's splat reads as paint, not blood.
TEST_F(GameSceneTest, TheGuardsWearOneColourApartFromEverySprayAndFromBlood) {
  Launch();
  ASSERT_FALSE(lm->Guards.empty());
  const Ally* guard = lm->Guards.front().get();
  ASSERT_TRUE(guard && guard->Skin && !guard->Skin->materials.empty());
  const Color enemy = guard->SkinColor;
  const Color body = guard->Skin->materials[0]->GetColor("_BottomColor");
  const Color icon = Find("UI/InGameMenu/Crowd/War/GuardIcon").GetComponent<Image>()->color;
  for (const Color& c : {body, icon})
    EXPECT_LT(std::fabs(c.r - enemy.r) + std::fabs(c.g - enemy.g) + std::fabs(c.b - enemy.b), 0.01f)
        << "the guards' body and icon wear their own colour";

  std::vector<Color> sprays = lm->SprayColors;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(HUE_SOURCE_DIR) + "/assets/levels")) {
    std::ifstream in(entry.path());
    std::function<void(const Json&)> gates = [&](const Json& j) {
      if (j.is_object()) {
        if (j.contains("GateColor")) {
          const Json& c = j["GateColor"];
          sprays.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1});
        }
        for (const auto& [key, v] : j.items()) gates(v);
      } else if (j.is_array()) {
        for (const Json& v : j) gates(v);
      }
    };
    gates(Json::parse(in));
  }
  ASSERT_GT(sprays.size(), lm->SprayColors.size()) << "the levels' gates are read";
  Color road{};
  for (Transform* c : lm->currentLevel()->transform().children())
    if (c->gameObject().tag == "Ground")
      if (auto* r = c->gameObject().GetComponent<MeshRenderer>()) road = r->materials[0]->GetColor("_BaseColor");
  ASSERT_GT(road.a, 0) << "the level has a road";
  // As the sprays among themselves: apart at a glance, and a splat seen on the grey road.
  constexpr float kApart = 25, kOnGrey = 30;
  for (const Mat3* m : {&kNormal, &kProtanopia, &kDeuteranopia}) {
    for (const Color& s : sprays)
      EXPECT_GT(DeltaE(Lab(enemy, *m), Lab(s, *m)), kApart)
          << "the guards against the spray " << s.r << ", " << s.g << ", " << s.b;
    for (const Color& g : {road, Color{0.5f, 0.5f, 0.5f, 1}, Color{0.62f, 0.62f, 0.64f, 1}})
      EXPECT_GT(DeltaE(Lab(enemy, *m), Lab(g, *m)), kOnGrey) << "the guards' splat on the grey road";
  }

  // The hue, in degrees from red.
  const float mx = std::max({enemy.r, enemy.g, enemy.b}), mn = std::min({enemy.r, enemy.g, enemy.b});
  ASSERT_GT((mx - mn) / mx, 0.8f) << "a saturated colour";
  float hue = mx == enemy.r   ? 60 * (enemy.g - enemy.b) / (mx - mn)
              : mx == enemy.g ? 120 + 60 * (enemy.b - enemy.r) / (mx - mn)
                              : 240 + 60 * (enemy.r - enemy.g) / (mx - mn);
  hue = std::fabs(std::remainder(hue, 360.0f));
  EXPECT_GT(hue, 35) << "far from blood red";
}

// --- hit areas ---------------------------------------------------------------------------

struct Target {
  // Names the control in failure messages; the rectangle is in screen pixels with y growing
  // upward.
  std::string what;
  Rect rect;
};

// Takes the puzzle, the main menu, the settings panel and both end menus in turn, and holds their
// controls to the same rules for size, spacing, screen edges and reach.
TEST_F(GameSceneTest, EveryControlIsThumbSizedApartAndInTheLowerHalf) {
  Launch();
  constexpr float kMin = 48, kGap = 8;
  // Gathered anew on each call, because the test moves to another screen between checks.
  auto buttons = [&] {
    std::vector<Target> out;
    for (Button* b : w->FindObjectsOfType<Button>())
      out.push_back({b->gameObject().name, b->gameObject().GetComponent<UIRect>()->screenRect()});
    return out;
  };
  // Pieces are objects in the puzzle camera's world, not UI rectangles, so their touch area is the
  // screen rectangle around the projected collider box.
  auto pieces = [&] {
    std::vector<Target> out;
    for (PipePart* p : Pieces()) {
      Aabb box = p->gameObject().GetComponent<BoxCollider>()->bounds();
      // The minimums start far too high and the maximums far too low, so the first corner replaces
      // them all.
      Rect r{1e9f, 1e9f, 0, 0};
      float x1 = -1e9f, y1 = -1e9f;
      for (int k = 0; k < 8; ++k) {
        // The three bits of k choose between min and max on x, y and z, which covers the eight
        // corners. For example, k = 5 takes max x, min y and max z.
        Vec3 corner{k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y, k & 4 ? box.max.z : box.min.z};
        Vec3 s = PuzzleCam().WorldToScreenPoint(corner);
        r.x = std::min(r.x, s.x), r.y = std::min(r.y, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
      }
      // The size can be set only after the loop, when the lowest x and y are final.
      r.width = x1 - r.x, r.height = y1 - r.y;
      out.push_back({"piece " + p->LabelText(), r});
    }
    return out;
  };
  // An empty list is a failure, since the loop would otherwise pass without testing anything. The
  // assertion leaves only this lambda, so later screens are still checked.
  auto check = [&](const char* screen, std::vector<Target> targets) {
    ASSERT_FALSE(targets.empty()) << screen;
    for (size_t i = 0; i < targets.size(); ++i) {
      const Rect& r = targets[i].rect;
      EXPECT_GE(r.width, kMin) << screen << ": " << targets[i].what;
      EXPECT_GE(r.height, kMin) << screen << ": " << targets[i].what;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= kWidth && r.yMax() <= kHeight)
          << screen << ": " << targets[i].what;
      // With y growing upward, the lower half means a centre below 480 on this 960-pixel screen.
      EXPECT_LT(r.center().y, kHeight / 2.0f) << screen << ": " << targets[i].what << " is out of the thumb's reach";
      for (size_t j = i + 1; j < targets.size(); ++j) {
        // Growing one of the two rectangles is enough to demand the gap between them. A control
        // from x 100 to 148 grows to 92 to 156, so a neighbour in the same row starting at 150
        // fails.
        Rect grown{r.x - kGap, r.y - kGap, r.width + 2 * kGap, r.height + 2 * kGap};
        EXPECT_FALSE(grown.Overlaps(targets[j].rect))
            << screen << ": " << targets[i].what << " and " << targets[j].what << " touch";
      }
    }
  };

  // Buttons, loose pieces and slots share one list, so they are also tested against one another.
  // This has to happen before any drag, as an attached piece would lie over its slot.
  std::vector<Target> puzzle = buttons();
  for (Target& t : pieces()) puzzle.push_back(t);
  for (const Handle<UIRect>& slot : Puzzle().Grids) puzzle.push_back({"slot", slot->screenRect()});
  check("puzzle", puzzle);

  lm->StartGame();
  w.Step();
  check("main menu", buttons());
  // Opened directly rather than by a tap. The main menu is still up, and the step lets the change
  // take effect before the controls are measured.
  Find("UI/MainMenu/SettingsPanel").SetActive(true);
  w.Step();
  check("settings", buttons());
  for (const char* menu : {"WinMenu", "GameOverMenu"}) {
    // Shows the end menus without playing a level to a win or a loss.
    lm->ShowMenu(&Find(std::string("UI/") + menu));
    w.Step();
    check(menu, buttons());
  }
}

}  // namespace
}  // namespace hue::test
