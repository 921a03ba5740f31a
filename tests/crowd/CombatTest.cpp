#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

#include "crowd/CrowdFixture.h"
#include "platform/content/Template.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "testing/Near.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

class CombatTest : public CrowdFixture {
 protected:
  // The template's start colour is plain white, so a burst whose green reads 0.8 instead of 1 must
  // have been tinted after it was spawned.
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
    // Matching on the template's name keeps any other emitter in the world out of the count.
    for (ParticleEmitter* e : w->FindObjectsOfType<ParticleEmitter>())
      if (e->gameObject().name == "Burst") out.push_back(e);
    return out;
  }
  // Opponents are handed out inside StartCrowdWar, without a frame being stepped, so members and
  // guards have to be created before this call.
  void War() {
    player->Attacking = true;
    player->StartCrowdWar();
  }
  std::shared_ptr<const Template> burst;
};

// How a fighter moves, by its role and where its opponents stand: it strikes once its
// first opponent is within 3 units (others near by do not count), else walks to that one,
// an enemy at 2 a second and the crowd at 4.
TEST_F(CombatTest, FightersStrikeWithinThreeOfTheFirstOpponentElseApproachIt) {
  struct Row {
    const char* what;
    AllyType type;
    float first, second;  // z of the opponents (second: 0 for none)
    bool strikes;
    float speed;
  };
  const Row rows[] = {
      {"a member at 3", AllyType::Normal, 3, 0, true, 0},
      {"a member a hair further", AllyType::Normal, 3.001f, 0, false, 4},
      {"a rainbow figure further", AllyType::Rainbow, 5, 0, false, 4},
      {"an enemy at 3", AllyType::Enemy, 3, 0, true, 0},
      {"an enemy further", AllyType::Enemy, 3.001f, 0, false, 2},
      {"a member with a second opponent near", AllyType::Normal, 10, 1, false, 4},
      {"an enemy with a second opponent near", AllyType::Enemy, 10, 1, false, 2},
  };
  float x = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    x += 20;
    Ally* f = r.type == AllyType::Normal ? Member(r.type, {x, 0, 0}, 2) : Figure(r.type, {x, 0, 0}, 2);
    const AllyType other = r.type == AllyType::Enemy ? AllyType::Normal : AllyType::Enemy;
    f->Attacking = true;
    f->AddTarget(Figure(other, {x, 0, r.first}, 2));
    if (r.second > 0) f->AddTarget(Figure(other, {x, 0, r.second}, 2));
    w.Step();
    EXPECT_EQ(f->nearAttack(), r.strikes);
    if (r.strikes) {
      EXPECT_LT(f->AttackDamage, 2.0f);
      EXPECT_TRUE(LastTrigger(f) == "Attack1" || LastTrigger(f) == "Attack2") << LastTrigger(f);
      EXPECT_NEAR(f->transform().position().z, 0, 1e-6f);
    } else {
      EXPECT_EQ(f->AttackDamage, 2.0f);
      EXPECT_NEAR(f->transform().position().z, r.speed * w->time.smoothDeltaTime, 1e-5f);
    }
  }
}

// An opponent leaving while the fighter strikes another does not restart the strike.
TEST_F(CombatTest, LosingOneOfTwoOpponentsKeepsTheStrikeGoing) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 0}, 50);
  Ally* a = Member(AllyType::Normal, {0, 0, 2}, 50);
  Ally* b = Member(AllyType::Normal, {1, 0, 2}, 50);
  e->Attacking = true;
  e->AddTarget(a);
  e->AddTarget(b);
  w.Step();
  ASSERT_TRUE(e->nearAttack());
  const size_t strikes = e->Anim->triggerHistory().size();
  e->RemoveTarget(b);
  EXPECT_TRUE(e->nearAttack());
  w.Step(3);
  EXPECT_TRUE(e->nearAttack());
  EXPECT_EQ(e->Anim->triggerHistory().size(), strikes) << "no second strike begun: " << LastTrigger(e);
}

// What a fall sounds like and how its burst looks: a crowd member's fall plays a death, a
// guard's or a road enemy's does not; the burst takes the fallen's colour, except a rainbow
// figure's, which keeps its own colours.
TEST_F(CombatTest, AFallPlaysDeathForTheCrowdOnlyAndTheBurstTakesTheColourButARainbowsKeepsItsOwn) {
  struct Row {
    const char* what;
    AllyType type;
    bool guard;
    int deaths;
    bool recoloured;
  };
  const Row rows[] = {
      {"a member", AllyType::Normal, false, 1, true},
      {"a rainbow member", AllyType::Rainbow, false, 1, false},
      {"a guard", AllyType::Enemy, true, 0, true},
      {"an enemy on the road", AllyType::Enemy, false, 0, true},
  };
  Guard({0, 0, 400}, 50);  // a guard far off: no fall here decides the level
  float x = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    x += 20;
    Ally* f =
        r.type == AllyType::Enemy ? Figure(r.type, {x, 0, 0}, 0.001f, r.guard) : Member(r.type, {x, 0, 0}, 0.001f);
    f->SkinColor = {0.9f, 0.3f, 0.1f, 1};
    f->DeathFX = burst;
    Ally* o =
        r.type == AllyType::Enemy ? Member(AllyType::Normal, {x, 0, 2}, 50) : Figure(AllyType::Enemy, {x, 0, 2}, 50);
    Handle<Ally> fallen = f;
    f->Attacking = o->Attacking = true;
    f->AttackTarget = {o};
    o->AttackTarget = {f};
    const int deaths = CountPlayed("death");
    const size_t bursts = Bursts().size();
    w.Step(2);
    ASSERT_TRUE(Gone(fallen));
    EXPECT_EQ(CountPlayed("death") - deaths, r.deaths);
    ASSERT_EQ(Bursts().size(), bursts + 1);
    const Color c = Bursts().back()->startColor.min;
    EXPECT_TRUE(Near(c, r.recoloured ? Color{0.9f, 0.3f, 0.1f, 1} : Color{1, 1, 1, 1}, 1e-6f)) << Str(c);
  }
  EXPECT_FALSE(lm->LevelEnded);
}

// A figure left with nobody to fight idles in one of four ways, each about as often.
TEST_F(CombatTest, AFigureLeftWithNoOpponentIdlesInOneOfFourWays) {
  player->Attacking = true;
  lm->Guards = {Handle<Ally>()};  // the one guard drawn is gone already
  std::vector<Ally*> crowd;
  for (int i = 0; i < 400; ++i) {
    Ally* a = Figure(AllyType::Normal, {static_cast<float>(i % 20), 0, static_cast<float>(i / 20)});
    a->Attacking = true;
    crowd.push_back(a);
  }
  w.Step();
  std::map<std::string, int> idles;
  for (Ally* a : crowd) {
    EXPECT_FALSE(a->Attacking);
    ++idles[LastTrigger(a)];
  }
  ASSERT_EQ(idles.size(), 4u) << "Idle1 " << idles["Idle1"];
  for (const char* idle : {"Idle1", "Idle2", "Idle3", "Idle4"}) {
    EXPECT_GT(idles[idle], 60) << idle;
    EXPECT_LT(idles[idle], 140) << idle;
  }
}

// The war's entry points at their edges: a figure already fighting keeps its opponent, one
// entering a decided war dances, a missing opponent adds nothing, and a figure with no
// stamina left at the start of a fight strikes without falling.
TEST_F(CombatTest, StartWarAndAddTargetAtTheirEdges) {
  Ally* g = Guard({0, 0, 2}, 50);
  Ally* busy = Member(AllyType::Normal, {0, 0, 0}, 50);
  Guard({0, 0, 30}, 50);
  player->Attacking = true;
  busy->AttackTarget = {g};
  busy->Attacking = true;
  const std::string before = LastTrigger(busy);
  busy->StartWar();
  ASSERT_EQ(busy->AttackTarget.size(), 1u);
  EXPECT_EQ(busy->AttackTarget[0].get(), g);
  EXPECT_EQ(LastTrigger(busy), before);

  busy->AddTarget(nullptr);
  EXPECT_EQ(busy->AttackTarget.size(), 1u) << "no opponent added";

  Ally* spent = Member(AllyType::Normal, {4, 0, 0}, 0);
  spent->AttackTarget = {g};
  spent->Attacking = true;
  g->AttackTarget = {busy, spent};
  g->Attacking = true;
  Handle<Ally> spentHandle = spent;
  w.Step(30);
  ASSERT_FALSE(Gone(spentHandle)) << "no stamina to lose, so no fall";
  EXPECT_EQ(spent->AttackDamage, 0);

  lm->LevelEnded = true;
  Ally* late = Member(AllyType::Normal, {8, 0, 0}, 50);
  late->StartWar();
  EXPECT_EQ(LastTrigger(late), "Dance1");
}

// A figure falling in the fight leaves a splat of its own colour on the road where it
// stood: a crowd member its colour, a guard the guards' colour, a rainbow figure the
// colour it wears.
TEST_F(CombatTest, AFallSplatsTheFallensOwnColourOnTheRoad) {
  struct Row {
    const char* what;
    AllyType type;
    Color skin;
  };
  const Row rows[] = {
      {"a member", AllyType::Normal, {0.9f, 0.3f, 0.1f, 1}},
      {"a guard", AllyType::Enemy, {0.5f, 0, 0.45f, 1}},
      {"a rainbow member", AllyType::Rainbow, {0.25f, 0.7f, 0.98f, 1}},
  };
  Paintable* road = PaintedRoad();
  Guard({0, 0, 400}, 50);  // a guard far off: no fall here decides the level
  float z = 2;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    z += 5;
    const bool enemy = r.type == AllyType::Enemy;
    Ally* f = enemy ? Figure(r.type, {0.5f, 0, z}, 0.001f, true) : Member(r.type, {0.5f, 0, z}, 0.001f);
    f->SkinColor = r.skin;
    Ally* o = enemy ? Member(AllyType::Normal, {0.5f, 0, z + 2}, 50) : Figure(AllyType::Enemy, {0.5f, 0, z + 2}, 50);
    const Vec3 feet = f->transform().position();
    f->Attacking = o->Attacking = true;
    f->AttackTarget = {o};
    o->AttackTarget = {f};
    ASSERT_EQ(PaintAt(*road, feet).a, 0);
    w.Step(2);
    const Color splash = PaintAt(*road, feet);
    EXPECT_GT(splash.a, 0.5f);
    EXPECT_TRUE(SameHue(splash, r.skin, 0.03f)) << Str(splash);
  }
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

// With four opponents the enemy's loss of 6 a second comes to 1.5 for each of them, while each
// member loses only 1.
TEST_F(CombatTest, AnEnemyEngagedByFourLosesSixASecond) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 0}, 100);
  std::vector<Ally*> crowd;
  for (int i = 0; i < 4; ++i) {
    // The members stand at x = -0.75, -0.25, 0.25 and 0.75, two units away in z. The outer ones
    // are about 2.14 from the enemy, so all four are within striking reach from the start, and a
    // stamina of 100 outlasts the measured second.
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
    // Both lists are rewritten together so that the two figures agree on being each other's
    // opponent.
    r->AttackTarget = {g};
    g->AttackTarget = {r};
  }
  g->Attacking = true;
  const int score = Score();
  const int deaths = CountPlayed("death");
  w.Step(2);
  // The guard is converted in place rather than destroyed, which is why the plain pointer g can
  // still be used below.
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
  // It entered the fight with 0.01, so a value of 2 or more can only come from a refill on
  // joining.
  EXPECT_GE(g->AttackDamage, 2.0f);
}

TEST_F(CombatTest, LastGuardFallingWinsEvenAsTheCrowdEmpties) {
  // The guard strikes first in the frame; the member at the same moment has nothing left either.
  Ally* g = Guard({0, 0, 2}, 0.001f);
  Handle<Ally> guard = g;  // made while the guard lives: it reads absent once it is gone
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 0.001f);
  War();
  // The tie depends on these two being matched, so the pairing is confirmed before any frame runs.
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
  // Copied now because the member is gone by the time its burst is compared with this colour.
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
  // Both guards stood within reach of the member, at 2 and 2.5 units, and both must stop attacking
  // and celebrate.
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
  // Keeps the guard list filled while the crowd runs empty; the roadside enemy does not count as a
  // guard.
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
  // With its only opponent gone and no castle fight running, the enemy drops back to idling
  // instead of dancing.
  EXPECT_FALSE(e->Attacking);
  EXPECT_EQ(LastTrigger(e), "Idle1");
}

// On the road a member that beats its enemy runs back to its slot.
TEST_F(CombatTest, AMemberThatWinsOnTheRoadRunsBackToItsSlot) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 2}, 0.001f);
  Handle<Ally> enemy = e;
  Ally* m = Member(AllyType::Normal, {0, 0, 0}, 50);
  Guard({0, 0, 40}, 50);
  w.Step();
  e->AddTarget(m);
  e->Attacking = true;
  m->AttackTarget.emplace_back(e);
  m->Attacking = true;
  w.Step(3);
  ASSERT_TRUE(Gone(enemy));
  EXPECT_FALSE(m->Attacking);
  EXPECT_EQ(LastTrigger(m), "Run");
  EXPECT_FALSE(lm->LevelEnded);
}

TEST_F(CombatTest, EngagementPairsAnEnemyWithAColouredFigureOnly) {
  Ally* e = Figure(AllyType::Enemy, {0, 0, 0}, 3);
  // The grey figure is nearer than the member, 2 units against 3, so being passed over cannot be
  // put down to distance.
  Ally* grey = Figure(AllyType::Normal, {0, 0, 2});
  Ally* m = Member(AllyType::Normal, {0, 0, 3});
  auto* gc = grey->gameObject().AddComponent<CapsuleCollider>();
  auto* mc = m->gameObject().AddComponent<CapsuleCollider>();
  gc->isTrigger = mc->isTrigger = true;
  // The bodies let the trigger volumes report contact, so both figures get the same chance to be
  // engaged.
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
  // Clearing the flag is enough: the sphere follows player->Attacking when a frame runs, hence the
  // step before each check.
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
    // Paired by hand instead of through War(), so that all three members are on the weak guard and
    // the other guard starts with no opponent. The outer members are about 2.24 units from the
    // weak one, inside the reach of 3.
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
    // Counts how often this member appears in the guard's list: 0 would mean it was skipped, 2
    // that it was added twice.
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
  // With no guard to pair against, starting the war engages nobody and leaves the level open. The
  // win comes only from the separate SettleWarWithoutGuards call.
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
  // Adds 1 only for a member that is attacking and has exactly one opponent, so a member paired
  // twice would bring the total below 6.
  for (Ally* m : crowd) fighting += m->Attacking && m->AttackTarget.size() == 1;
  EXPECT_EQ(fighting, 6);
  EXPECT_EQ(g->AttackTarget.size(), 6u);
  EXPECT_TRUE(g->Attacking);
}

}  // namespace
}  // namespace hue::test
