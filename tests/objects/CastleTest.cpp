#include "objects/Castle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/anim/Animator.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/Layers.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameLayers.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;

class CastleTest : public ::testing::Test {
 protected:
  CastleTest() { RegisterGameTypes(); }

  float FillPos() const { return material->GetFloat("_FillPos"); }

  // A castle made in code, its creation handler run as a template would.
  Castle* Make(const std::string& name = "Castle") {
    w->BeginDeferredAwake();
    SceneObject& o = w->CreateObject(name);
    auto* c = o.AddComponent<Castle>();
    c->FillMaterial = material;
    w->EndDeferredAwake({&o});
    return c;
  }

  TestWorld w;
  std::shared_ptr<Material> material = std::make_shared<Material>("CastleFill");
};

TEST_F(CastleTest, FillsAtTwoThirdsPerSecondAndKeepsGoingPastFull) {
  Castle* c = Make();
  w.Run(1.0f);  // past the opening resets, as in a level: the lift comes much later
  EXPECT_EQ(FillPos(), 0);
  c->Filling = true;
  const float frame = 1 / (1.5f * 60);  // one frame's worth of fill
  w.Run(0.75f);
  EXPECT_NEAR(FillPos(), 0.5f, frame);
  w.Run(0.75f);
  EXPECT_NEAR(FillPos(), 1.0f, frame);
  w.Run(1.5f);
  EXPECT_NEAR(FillPos(), 2.0f, 2 * frame);
  EXPECT_FLOAT_EQ(c->currentFillValue(), FillPos());
}

TEST_F(CastleTest, NotFillingLeavesTheMaterialAlone) {
  Make();
  w.Run(1.0f);
  material->SetFloat("_FillPos", 0.3f);
  w.Run(1.0f);
  EXPECT_FLOAT_EQ(FillPos(), 0.3f);
}

TEST_F(CastleTest, ClearsTheSharedFillAtCreationAndTenTimesInItsFirstSecond) {
  material->SetFloat("_FillPos", 3.0f);  // left over from the last level's castle
  Make();
  EXPECT_EQ(FillPos(), 0);

  // Something else keeps writing the fill: count the frames in which it was forced back.
  int resets = 0;
  for (int frame = 0; frame < 90; ++frame) {
    material->SetFloat("_FillPos", 0.7f);
    w.Step();
    if (FillPos() == 0) {
      ++resets;
      EXPECT_LT(w->time.time, 0.95) << "reset after the first 0.9 seconds";
    }
  }
  EXPECT_EQ(resets, 10);
}

TEST_F(CastleTest, OnlyTheFirstLiveCastleRegisters) {
  Castle* first = Make("First");
  EXPECT_EQ(Castle::Instance.get(), first);

  material->SetFloat("_FillPos", 0.4f);
  Castle* second = Make("Second");
  EXPECT_EQ(FillPos(), 0);  // the second still clears the fill before it goes
  EXPECT_EQ(Castle::Instance.get(), first);
  SceneObject* secondObj = &second->gameObject();
  EXPECT_TRUE(secondObj->destroying());
  w.Step();
  EXPECT_EQ(Castle::Instance.get(), first);

  // Gone with its level: the slot reads empty and the next castle takes it.
  w->Destroy(first->gameObject());
  w.Step();
  EXPECT_EQ(Castle::Instance.get(), nullptr);
  Castle* third = Make("Third");
  EXPECT_EQ(Castle::Instance.get(), third);
}

TEST_F(CastleTest, CelebratePlaysTheActiveEffectsBelowIt) {
  Castle* c = Make();
  auto effect = [&](const char* name, Transform* parent) {
    w->BeginDeferredAwake();
    SceneObject& o = w->CreateObject(name, parent);
    auto* e = o.AddComponent<ParticleEmitter>();
    e->playOnAwake = false;
    w->EndDeferredAwake({&o});
    return e;
  };
  ParticleEmitter* own = effect("Own", nullptr);
  own->gameObject().transform().SetParent(&c->transform());
  SceneObject& group = w->CreateObject("Effects", &c->transform());
  ParticleEmitter* deep = effect("Deep", &group.transform());
  ParticleEmitter* hidden = effect("Hidden", &group.transform());
  hidden->gameObject().SetActive(false);
  ParticleEmitter* elsewhere = effect("Elsewhere", nullptr);
  w.Step();
  EXPECT_FALSE(own->isPlaying());

  c->Celebrate();
  EXPECT_TRUE(own->isPlaying());
  EXPECT_TRUE(deep->isPlaying());
  EXPECT_FALSE(hidden->isPlaying());
  EXPECT_FALSE(elsewhere->isPlaying());
}

// The shipped castle and levels.
class CastleContentTest : public ::testing::Test {
 protected:
  CastleContentTest() : lib(AssetSource::Embedded(EmbeddedFiles())) {
    RegisterGameTypes();
    InstallAssetLoaders(lib);
    w->assets = &lib;
  }
  SceneObject* Load(const std::string& name) {
    auto t = test::Must(lib.LoadTemplate(name));
    EXPECT_TRUE(t);
    if (!t) return nullptr;
    SceneObject* o = test::Must(Instantiate(*w, *t, nullptr));
    EXPECT_TRUE(o);
    return o;
  }
  // The runner's ground check from a point it stands on.
  bool GroundUnder(Vec3 p) {
    RaycastHit hit;
    return w->System<Physics>().Raycast(p + Vec3{0, 0.25f, 0}, {0, -1, 0}, 3, 1u << GameLayers::kGrounds, hit);
  }

  AssetLibrary lib;
  TestWorld w;
};

TEST_F(CastleContentTest, TheCastleTemplateHasTheLayoutTheRunnerWalks) {
  SceneObject* root = Load("objects/Castle");
  ASSERT_TRUE(root);
  Castle* castle = root->GetComponent<Castle>();
  ASSERT_TRUE(castle);
  EXPECT_EQ(Castle::Instance.get(), castle);
  ASSERT_TRUE(castle->FillMaterial);
  // The body shows the very material the fill is written to.
  bool shown = false;
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>())
    for (const auto& m : r->materials) shown = shown || m == castle->FillMaterial;
  EXPECT_TRUE(shown);

  SceneObject* stand = castle->WarStandPoint();
  SceneObject* camTarget = castle->AttackCameraTarget();
  SceneObject* entrance = castle->Entrance();
  SceneObject* ride = castle->RidePoint();
  ASSERT_TRUE(stand && camTarget && entrance && ride);
  w.Step();
  for (SceneObject* p : {stand, camTarget, entrance, ride}) {
    SCOPED_TRACE(p->name);
    EXPECT_EQ(p->transform().position().x, 0);  // on the runner's line of travel
    EXPECT_EQ(p->transform().position().y, 0);  // at the runner's height
  }
  // The runner meets the war stand first, then the entrance, and rides from where it stopped.
  EXPECT_LT(stand->transform().position().z, entrance->transform().position().z);
  EXPECT_LT(Distance(ride->transform().position(), entrance->transform().position()), 1.0f);
  EXPECT_TRUE(GroundUnder(stand->transform().position()));
  EXPECT_TRUE(GroundUnder(entrance->transform().position()));

  // "Start" on the castle's own animator lifts the ride point.
  Animator* anim = root->GetComponent<Animator>();
  ASSERT_TRUE(anim);
  anim->SetTrigger("Start");
  w.Run(4.0f);
  EXPECT_GT(ride->transform().position().y, 3.0f);
  EXPECT_EQ(ride->transform().position().z, entrance->transform().position().z);
}

TEST_F(CastleContentTest, EveryShippedLevelHasOneCastleBeyondItsFinishLine) {
  for (const char* name :
       {"levels/Static1", "levels/Static2", "levels/Static3", "levels/Repeat1", "levels/Repeat2", "levels/Repeat3"}) {
    SCOPED_TRACE(name);
    w.Reset();
    w->assets = &lib;
    Castle::Instance = nullptr;  // as the level build does
    SceneObject* level = Load(name);
    ASSERT_TRUE(level);
    std::vector<Castle*> castles = level->GetComponentsInChildren<Castle>(true);
    ASSERT_EQ(castles.size(), 1u);
    EXPECT_EQ(Castle::Instance.get(), castles[0]);
    w.Step();
    SceneObject* finish = w->FindWithTag("FinishLine");
    ASSERT_TRUE(finish);
    Vec3 stand = castles[0]->WarStandPoint()->transform().position();
    EXPECT_GT(stand.z, finish->transform().position().z);
    EXPECT_TRUE(GroundUnder(stand));
    EXPECT_TRUE(GroundUnder(castles[0]->Entrance()->transform().position()));
  }
}

}  // namespace
}  // namespace hue
