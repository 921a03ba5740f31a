#pragma once
// The game's real scene, loaded from the shipped content and driven as a player does:
// taps on the menus, drags of the puzzle pieces, presses on the road.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "camera/CameraView.h"
#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "flow/LevelManager.h"
#include "game/Boot.h"
#include "game/GameReport.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue::test {

constexpr int kWidth = 540, kHeight = 960;

class GameSceneFixture : public ::testing::Test {
 protected:
  // A start of the program on the store the previous one left.
  void Launch() {
    w.Reset();
    BootOptions options;
    options.width = kWidth;
    options.height = kHeight;
    ASSERT_TRUE(Ok(boot.LoadInto(*w, options)));
    ASSERT_TRUE(Ok(boot.Start()));
    root = boot.root();
    lm = LevelManager::Instance;
    ASSERT_TRUE(lm);
    w.Run(1);  // the pieces settle into their row
  }

  SceneObject& Find(const std::string& path) const {
    Transform* t = &root->transform();
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      Transform* next = nullptr;
      for (Transform* c : t->children())
        if (c->gameObject().name == name && !c->gameObject().destroying()) next = c;
      if (!next) ADD_FAILURE() << "no object " << path;
      if (!next) return *root;
      t = next;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return t->gameObject();
  }
  bool Shown(const std::string& path) const { return Find(path).activeInHierarchy(); }
  std::string Phase() const { return GameReport::Phase(*lm); }
  SprayCombiner& Puzzle() const { return *lm->SManager; }
  Camera& PuzzleCam() const { return *Puzzle().Cam; }

  std::vector<PipePart*> Pieces() const {
    std::vector<PipePart*> out;
    for (Transform* c : lm->MultiplierSlots->transform().children())
      if (!c->gameObject().destroying()) out.push_back(c->gameObject().GetComponent<PipePart>());
    return out;
  }
  Vec2 ScreenOf(const PipePart& p) const {
    Vec3 s = PuzzleCam().WorldToScreenPoint(p.transform().position());
    return {s.x, s.y};
  }
  Vec2 SlotScreen(int i) const {
    Vec3 p = Puzzle().Grids[static_cast<size_t>(i)]->position();
    return {p.x, p.y};
  }
  // A finger's drag: press on the piece, move over a few frames, lift at `to`.
  void Drag(const PipePart& p, Vec2 to) {
    Vec2 from = ScreenOf(p);
    w->input.PressPointer(from);
    w.Step();
    for (int k = 1; k <= 4; ++k) {
      float f = static_cast<float>(k) / 4;
      w->input.MovePointer({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      w.Step();
    }
    w->input.ReleasePointer(to);
    w.Step();
    w.Run(0.5f);
  }
  void Tap(const std::string& buttonPath) {
    Rect r = Find(buttonPath).GetComponent<UIRect>()->screenRect();
    w->input.PressPointer(r.center());
    w.Step();
    w->input.ReleasePointer(r.center());
    w.Step(2);
  }
  Text& Label(const std::string& path) const { return *Find(path).GetComponent<Text>(); }

  // A level from tests/e2e/levels, built on the shipped objects and materials.
  std::shared_ptr<const Template> FixtureLevel(const std::string& name) {
    std::ifstream in(std::string(HUE_SOURCE_DIR) + "/tests/e2e/levels/" + name + ".json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto t = std::make_shared<Template>("e2e/" + name);
    EXPECT_TRUE(Ok(t->Parse(text.str(), lib))) << name;
    return t;
  }
  // Every level from now on is built from the fixture; the current one is built again.
  void PlayFixture(const std::string& name) {
    lm->DebugLevel = FixtureLevel(name);
    lm->Restart(false);
    w.Step();
  }

  GameBoot boot;  // first: the world goes before the content it holds
  TestWorld w;
  AssetLibrary& lib = boot.Content();
  SceneObject* root = nullptr;
  LevelManager* lm = nullptr;
};

}  // namespace hue::test
