#include <gtest/gtest.h>

#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

#include "crowd/CrowdFixture.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

class CombatTest : public CrowdFixture {
 protected:
  CombatTest() {
    Json j =
        Json::parse(R"({"name": "Burst", "components": [{"type": "ParticleEmitter", "startColor": [1, 1, 1, 1]}]})");
    auto t = std::make_shared<Template>("Burst");
    EXPECT_TRUE(test::Ok(t->Parse(j, lib)));
    burst = t;
  }
  // The bursts spawned so far, oldest first.
  std::vector<ParticleEmitter*> Bursts() {
    std::vector<ParticleEmitter*> out;
    for (ParticleEmitter* e : w->FindObjectsOfType<ParticleEmitter>())
      if (e->gameObject().name == "Burst") out.push_back(e);
    return out;
  }
  void War() {
    player->Attacking = true;
    player->StartCrowdWar();
  }
  std::shared_ptr<const Template> burst;
};

TEST_F(CombatTest, StrikingStartsAtExactlyThreeUnits) {
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 2);
  Ally* g = Guard({0, 0, 3}, 2);
  g->Attacking = true;
  m->Attacking = true;
  m->AddTarget(g);
  g->AddTarget(m);
  w.Step();
  EXPECT_TRUE(m->nearAttack());
  EXPECT_LT(m->AttackDamage, 2.0f);
  EXPECT_TRUE(LastTrigger(m) == "Attack1" || LastTrigger(m) == "Attack2");

  // A hair further and the member approaches instead, at 4 a second.
  Ally* far = Member(AllyType::Normal, {5, 0, 0}, 2);
  Ally* g2 = Guard({5, 0, 3.001f}, 2);
  far->Attacking = true;
  far->AddTarget(g2);
  w.Step();
  EXPECT_FALSE(far->nearAttack());
  EXPECT_EQ(far->AttackDamage, 2.0f);
  EXPECT_NEAR(far->transform().position().z, 4 * w->time.smoothDeltaTime, 1e-5f);
}

// The strike lands with a flash: the striker lights up for a moment, then wears its own
// glow again.
TEST_F(CombatTest, AStrikeFlashesTheStrikerThenItsGlowComesBack) {
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 100);
  Ally* g = Guard({0, 0, 2}, 100);
  ASSERT_TRUE(m->Skin);
  const int glowId = Shader::PropertyToID("_FluidEmission");
  auto glow = [&] {
    const MaterialProperty* p = m->Skin->FindProperty(glowId);
    return p ? Color{p->value.x, p->value.y, p->value.z, p->value.w} : Color{};
  };
  const Color own = glow();
  m->Attacking = g->Attacking = true;
  m->AddTarget(g);
  g->AddTarget(m);
  w.Step();
  ASSERT_TRUE(m->nearAttack());
  EXPECT_GT(glow().r, 0.8f) << "lit by the strike";
  w.Run(0.2f);
  EXPECT_EQ(glow(), own) << "its own glow back";
}

TEST_F(CombatTest, AnEnemyEngagedByFourLosesSixASecond) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 0}, 100);
  std::vector<Ally*> crowd;
  for (int i = 0; i < 4; ++i) {
    Ally* m = Member(AllyType::Normal, {static_cast<float>(i) * 0.5f - 0.75f, 0, 2}, 100);
    m->Attacking = true;
    m->AddTarget(e);
    e->AddTarget(m);
    crowd.push_back(m);
  }
  e->Attacking = true;
  w.Step();  // the first frame turns the strikes on
  const float e0 = e->AttackDamage, m0 = crowd[0]->AttackDamage;
  w.Run(1.0f);
  EXPECT_NEAR(e0 - e->AttackDamage, 6.0f, 1e-3f);
  for (Ally* m : crowd) EXPECT_NEAR(m0 - m->AttackDamage, 1.0f, 1e-3f);
}

TEST_F(CombatTest, AGuardFoughtByARainbowFigureJoinsTheCrowd) {
  Ally* r = Member(AllyType::Rainbow, {0, 0, 0}, 50);
  Ally* g = Guard({0, 0, 2}, 0.01f);
  Guard({0, 0, 30}, 50);  // another guard keeps the fight going
  g->DeathFX = burst;
  ASSERT_EQ(lm->Guards.size(), 2u);
  War();
  // Make sure the rainbow figure is the guard's opponent whatever the draw.
  if (r->AttackTarget.empty() || r->AttackTarget[0].get() != g) {
    r->AttackTarget = {g};
    g->AttackTarget = {r};
  }
  g->Attacking = true;
  const int score = Score();
  const int deaths = CountPlayed("death");
  w.Step(2);
  EXPECT_FALSE(g->gameObject().destroying());
  EXPECT_EQ(g->Type, AllyType::Normal);
  EXPECT_TRUE(g->Colored);
  EXPECT_FALSE(g->GuardingCastle);
  EXPECT_EQ(g->SkinColor.g, player->SprayColor.g);
  EXPECT_EQ(Score(), score + 5);
  EXPECT_EQ(CountPlayed("death"), deaths);
  EXPECT_EQ(lm->Guards.size(), 1u);
  EXPECT_NE(lm->Guards[0].get(), g);
  bool inCrowd = false;
  for (auto& a : player->Allys) inCrowd |= a.get() == g;
  EXPECT_TRUE(inCrowd);
  auto bursts = Bursts();
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0]->startColor.min.g, player->SprayColor.g);
  // It goes on fighting the guard that is left, with fresh stamina.
  EXPECT_TRUE(g->Attacking);
  ASSERT_FALSE(g->AttackTarget.empty());
  EXPECT_GE(g->AttackDamage, 2.0f);
}

TEST_F(CombatTest, LastGuardFallingWinsEvenAsTheCrowdEmpties) {
  // The guard strikes first in the frame; the member at the same moment has nothing left either.
  Ally* g = Guard({0, 0, 2}, 0.001f);
  Handle<Ally> guard = g;  // made while the guard lives: it reads absent once it is gone
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 0.001f);
  War();
  ASSERT_EQ(m->AttackTarget.size(), 1u);
  w.Step(2);
  EXPECT_TRUE(Gone(guard));
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_TRUE(player->winner());
  EXPECT_NE(runnerAnim->lastTrigger(), "Defeat");
}

TEST_F(CombatTest, LastMemberFallingLosesAndTheGuardsDance) {
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 0.001f);
  Handle<Ally> member = m;
  const Color skin = m->SkinColor;
  m->DeathFX = burst;
  Ally* g1 = Guard({0, 0, 2}, 50);
  Ally* g2 = Guard({0, 0, 2.5f}, 50);
  War();
  w.Step(3);
  EXPECT_TRUE(Gone(member));
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_FALSE(player->winner());
  EXPECT_EQ(runnerAnim->lastTrigger(), "Defeat");
  for (Ally* g : {g1, g2}) {
    EXPECT_TRUE(LastTrigger(g) == "Dance1" || LastTrigger(g) == "Dance2");
    EXPECT_FALSE(g->Attacking);
  }
  EXPECT_EQ(CountPlayed("death"), 1);
  auto bursts = Bursts();
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0]->startColor.min.r, skin.r);
}

TEST_F(CombatTest, LossesOnTheRoadNeverEndTheLevel) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 2}, 50);
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 0.001f);
  Handle<Ally> member = m;
  Guard({0, 0, 40}, 50);
  w.Step();
  // Paired as the engagement on contact pairs them (no castle fight is running).
  e->AddTarget(m);
  e->Attacking = true;
  m->AttackTarget.emplace_back(e);
  m->Attacking = true;
  w.Step(3);
  EXPECT_TRUE(Gone(member));
  EXPECT_TRUE(player->Allys.empty());
  EXPECT_FALSE(lm->LevelEnded);
  EXPECT_FALSE(e->Attacking);
  EXPECT_EQ(LastTrigger(e), "Idle1");
}

TEST_F(CombatTest, EngagementPairsAnEnemyWithAColouredFigureOnly) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 0}, 3);
  Ally* grey = Figure(AllyType::Normal, {0, 0, 2});
  Ally* m = Member(AllyType::Normal, {0, 0, 3});
  auto* gc = grey->gameObject().AddComponent<CapsuleCollider>();
  auto* mc = m->gameObject().AddComponent<CapsuleCollider>();
  gc->isTrigger = mc->isTrigger = true;
  m->gameObject().AddComponent<Rigidbody>();
  grey->gameObject().AddComponent<Rigidbody>();
  w.Step(2);
  EXPECT_TRUE(e->Attacking);
  ASSERT_EQ(e->AttackTarget.size(), 1u);
  EXPECT_EQ(e->AttackTarget[0].get(), m);
  ASSERT_EQ(m->AttackTarget.size(), 1u);
  EXPECT_TRUE(m->Attacking);
  EXPECT_TRUE(grey->AttackTarget.empty());
}

TEST_F(CombatTest, TheReachForEngagementRestsDuringTheCastleFight) {
  Ally* g = Guard({0, 0, 10}, 50);
  Member(AllyType::Normal, {0, 0, 0}, 50);
  auto* sphere = g->gameObject().GetComponent<SphereCollider>();
  ASSERT_NE(sphere, nullptr);
  w.Step();
  EXPECT_TRUE(sphere->enabled());
  War();
  w.Step();
  EXPECT_FALSE(sphere->enabled());
  player->Attacking = false;  // the next level's run
  w.Step();
  EXPECT_TRUE(sphere->enabled());
}

TEST_F(CombatTest, AFallenGuardsOpponentsAreEachToldOnceAndPairAnew) {
  Ally* weak = Guard({0, 0, 2}, 0.001f);
  Handle<Ally> weakHandle = weak;
  Ally* other = Guard({0, 0, 30}, 50);
  std::vector<Ally*> crowd;
  for (int i = 0; i < 3; ++i) crowd.push_back(Member(AllyType::Normal, {static_cast<float>(i) - 1, 0, 0}, 50));
  player->Attacking = true;
  for (Ally* m : crowd) {
    m->AttackTarget = {weak};
    m->Attacking = true;
  }
  weak->AttackTarget = {crowd[0], crowd[1], crowd[2]};
  weak->Attacking = true;
  w.Step(2);
  ASSERT_TRUE(Gone(weakHandle));
  // Every member walked to the guard that is left, none skipped and none twice.
  ASSERT_EQ(other->AttackTarget.size(), 3u);
  for (Ally* m : crowd) {
    int seen = 0;
    for (const Handle<Ally>& a : other->AttackTarget) seen += a.get() == m;
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(m->AttackTarget.size(), 1u);
    EXPECT_EQ(m->AttackTarget[0].get(), other);
  }
}

TEST_F(CombatTest, CrowdAtTheFinishWithNoGuardWins) {
  Member();
  Member();
  player->Attacking = true;
  player->StartCrowdWar();
  for (auto& a : player->Allys) EXPECT_FALSE(a->Attacking);
  EXPECT_FALSE(lm->LevelEnded);
  player->SettleWarWithoutGuards();
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_TRUE(player->winner());
  for (auto& a : player->Allys) EXPECT_TRUE(LastTrigger(a.get()) == "Dance1" || LastTrigger(a.get()) == "Dance2");
}

TEST_F(CombatTest, EveryMemberEntersTheWarOnce) {
  // The walk over the crowd reaches each member once, and the guard collects them all.
  std::vector<Ally*> crowd;
  for (int i = 0; i < 6; ++i) crowd.push_back(Member(AllyType::Normal, {0, 0, 0}, 5));
  Ally* g = Guard({0, 0, 2}, 5);
  War();
  int fighting = 0;
  for (Ally* m : crowd) fighting += m->Attacking && m->AttackTarget.size() == 1;
  EXPECT_EQ(fighting, 6);
  EXPECT_EQ(g->AttackTarget.size(), 6u);
  EXPECT_TRUE(g->Attacking);
}

}  // namespace
}  // namespace hue::test
