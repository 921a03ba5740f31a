/*
 * Checks trigger events, ray and overlap queries, the broadphase tree and the loading of component
 * fields from JSON. The world tests build objects through the fixture, run steps, and compare the
 * strings that the recorders append to one shared log. Plain field writes and moves reach the
 * queries only through a step or a SyncTransforms call, so the tests make one of the two before
 * they ask. The random tests compare the fast path with a plain loop over the same items, and the
 * table tests place shapes at distances worked out by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

constexpr int kFloor = 8;  // a layer of our own: queries need only its number

// Writes every trigger callback of its object as "<object> <event> <other>".
class Recorder : public Component {
 public:
  // Must be set before the first callback arrives, because Note dereferences it without a check.
  // Obj does this for its objects; tests that add a Recorder by hand set it themselves.
  std::vector<std::string>* log = nullptr;
  // Runs after the enter is logged, so the log still shows the event when the hook destroys or
  // deactivates the other object.
  std::function<void(Collider&)> onEnter;
  void OnTriggerEnter(Collider& o) override {
    Note("enter", o);
    if (onEnter) onEnter(o);
  }
  void OnTriggerStay(Collider& o) override { Note("stay", o); }
  void OnTriggerExit(Collider& o) override { Note("exit", o); }

 private:
  void Note(const char* what, Collider& o) {
    log->push_back(gameObject().name + " " + what + " " + o.gameObject().name);
  }
};

// Holds one world and one log for a test. Obj, Sphere and Box build the scene, w.Step() runs it,
// and Take() hands over what the recorders wrote since the last call.
class PhysicsTest : public ::testing::Test {
 protected:
  test::TestWorld w;
  std::vector<std::string> log;

  Physics& physics() { return w->System<Physics>(); }

  // The recorder goes on before any collider does, and the position is set first too, so a
  // collider added afterwards starts at its final place. Pass record = false for objects whose
  // callbacks should stay out of the log.
  SceneObject& Obj(const std::string& name, Vec3 pos, bool record = true) {
    SceneObject& o = w->CreateObject(name);
    o.transform().SetPosition(pos);
    if (record) o.AddComponent<Recorder>()->log = &log;
    return o;
  }
  // Radius and trigger flag are written after the collider has been added. A step or
  // SyncTransforms has to run before queries can rely on them.
  SphereCollider* Sphere(const std::string& name, Vec3 pos, float r, bool trigger, bool body = false) {
    SceneObject& o = Obj(name, pos);
    auto* c = o.AddComponent<SphereCollider>();
    c->radius = r;
    c->isTrigger = trigger;
    if (body) o.AddComponent<Rigidbody>();
    return c;
  }
  // Boxes get no recorder, so they write nothing to the log. The layer is set before the collider
  // is added, the size after it.
  BoxCollider* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, int layer = 0) {
    SceneObject& o = Obj(name, pos, false);
    o.layer = layer;
    auto* c = o.AddComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // Swapping leaves the log empty, so each expectation sees only the events since the previous
  // call. Calling it without using the result discards set-up events.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
  using Events = std::vector<std::string>;
};

// The radii add up to 1.5, so the mover is apart at x = 5, overlaps at 1.2 and is apart again at
// 1.6.
TEST_F(PhysicsTest, TriggerEnterStayLeaveReachBothSidesOnce) {
  Sphere("zone", {0, 0, 0}, 1, true);
  SphereCollider* mover = Sphere("mover", {5, 0, 0}, 0.5f, false, true);
  w.Step();
  EXPECT_TRUE(Take().empty());

  mover->transform().SetPosition({1.2f, 0, 0});
  w.Step();
  // Entering also stays in the same step; the zone is the older collider, so it goes first.
  EXPECT_EQ(Take(), (Events{"zone enter mover", "mover enter zone", "zone stay mover", "mover stay zone"}));
  // Three steps with one stay for each side give 6 events, and no second enter among them.
  w.Step(3);
  EXPECT_EQ(Take().size(), 6u);

  mover->transform().SetPosition({1.6f, 0, 0});  // just apart: 1 + 0.5 < 1.6
  w.Step();
  EXPECT_EQ(Take(), (Events{"zone exit mover", "mover exit zone"}));
  w.Step(2);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, OneStepDeliversLeavesThenEntersThenStaysInIdOrder) {
  // Created first so that it holds the oldest slot. It sits at x = 20, away from the others, and
  // adds no events of its own.
  SphereCollider* gone = Sphere("gone", {20, 0, 0}, 0.2f, false, true);
  Sphere("zone", {0, 0, 0}, 1, true);
  SphereCollider* leaving = Sphere("leaving", {0.5f, 0, 0}, 0.2f, false, true);
  SphereCollider* staying = Sphere("staying", {-0.5f, 0, 0}, 0.2f, false, true);
  // The newest collider takes the oldest's freed slot; the order still follows creation.
  gone->SetEnabled(false);
  SphereCollider* entering = Sphere("entering", {0, 5, 0}, 0.2f, false, true);
  // This step makes the contacts of leaving and staying. Their enters are dropped so that the next
  // step shows one leave, one enter and one lasting contact together.
  w.Step();
  Take();

  // Contact with the zone ends beyond 1 + 0.2 = 1.2. Leaving goes to 5, entering comes in from 5
  // to 0.5, and staying shifts from 0.5 to 0.4 away and remains in contact.
  leaving->transform().SetPosition({5, 0, 0});
  entering->transform().SetPosition({0, 0.5f, 0});
  staying->transform().SetPosition({-0.4f, 0, 0});
  w.Step();
  EXPECT_EQ(Take(), (Events{"zone exit leaving", "leaving exit zone", "zone enter entering", "entering enter zone",
                            "zone stay staying", "staying stay zone", "zone stay entering", "entering stay zone"}));
}

// Neither zone nor rock has a body, so their overlap is reported only once one of them moves after
// the frame in which it was placed.
TEST_F(PhysicsTest, StaticPairsAreNotTestedUntilOneMovesOrCarriesABody) {
  // Placed in the frame they were added: that is placement, not movement.
  Sphere("zone", {0, 0, 0}, 1, true);
  SphereCollider* rock = Sphere("rock", {9, 0, 0}, 1, false);
  // At distance 0.5, with radii adding up to 2, the two clearly overlap, so the empty log below
  // comes from the static rule and not from the geometry.
  rock->transform().SetPosition({0.5f, 0, 0});
  w.Step(3);
  EXPECT_TRUE(Take().empty());

  // A shift of 0.1 is enough to count as movement, although the overlap itself was there before.
  rock->transform().SetPosition({0.6f, 0, 0});
  w.Step();
  EXPECT_EQ(Take().front(), "zone enter rock");
  // Clears the rock away from zone2, which is about to be placed at x = 10. Its leave from the
  // first zone arrives in the steps below and is discarded with the rest.
  rock->transform().SetPosition({50, 0, 0});

  // A body anywhere above the collider makes it dynamic without moving.
  Sphere("zone2", {10, 0, 0}, 1, true);
  SceneObject& parent = Obj("parent", {10, 0, 0}, false);
  SceneObject& child = Obj("child", {10.5f, 0, 0});
  // The contact expected below needs the child to keep its world position of x = 10.5 under the
  // new parent. Read as a local offset it would be 20.5, far out of zone2's reach.
  child.transform().SetParent(&parent.transform());
  child.AddComponent<SphereCollider>();
  w.Step(2);
  Take();
  parent.AddComponent<Rigidbody>();
  w.Step();
  EXPECT_EQ(Take(), (Events{"zone2 enter child", "child enter zone2", "zone2 stay child", "child stay zone2"}));
}

// The root carries the body and the part carries the trigger. The root has a recorder as well, so
// an event passed up to the body's object would show in the log.
TEST_F(PhysicsTest, CallbacksGoToTheCollidersOwnObjectOnly) {
  SceneObject& root = Obj("root", {0, 0, 0});
  root.AddComponent<Rigidbody>();
  SceneObject& part = Obj("part", {0, 0, 0});
  part.transform().SetParent(&root.transform());
  part.AddComponent<SphereCollider>()->isTrigger = true;
  Sphere("other", {0.5f, 0, 0}, 0.5f, false);
  // Two colliders of one body never touch each other.
  root.AddComponent<SphereCollider>()->radius = 2;
  // The root's sphere of radius 2 also overlaps "other", but neither of those two is a trigger, so
  // that pair stays silent. Only part and other are left to report.
  w.Step();
  EXPECT_EQ(Take(), (Events{"part enter other", "other enter part", "part stay other", "other stay part"}));
}

TEST_F(PhysicsTest, DisabledOrDeactivatedColliderEndsItsContacts) {
  SphereCollider* zone = Sphere("zone", {0, 0, 0}, 1, true);
  SphereCollider* a = Sphere("a", {0.5f, 0, 0}, 0.3f, false, true);
  w.Step();
  Take();

  a->SetEnabled(false);
  w.Step();
  // The survivor hears the leave; the collider that left hears nothing.
  EXPECT_EQ(Take(), (Events{"zone exit a"}));
  // Enabling starts a fresh contact: an enter is sent again although neither object has moved.
  a->SetEnabled(true);
  w.Step();
  EXPECT_EQ(Take().front(), "zone enter a");

  // The zone switches off before the step, so only "a" hears the leave. The same step then finds
  // the overlap anew and sends enters and stays to both sides.
  zone->gameObject().SetActive(false);
  zone->gameObject().SetActive(true);  // off and on again within a frame is a new contact
  w.Step();
  EXPECT_EQ(Take(), (Events{"a exit zone", "zone enter a", "a enter zone", "zone stay a", "a stay zone"}));

  // Destroy takes effect at the end of the frame, so "a" still takes part in the next step. Those
  // events are discarded, and the step after that must drop the contact without a callback.
  w->Destroy(a->gameObject());
  w.Step();  // destroyed at the end of that frame
  Take();
  w.Step();
  // Nothing is left to name in a leave.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(physics().contactCount(), 0u);
}

TEST_F(PhysicsTest, CallbacksThatDestroyOrDeactivateTheOtherSideAreSafe) {
  SphereCollider* hunter = Sphere("hunter", {0, 0, 0}, 1, true, true);
  Sphere("prey", {0.5f, 0, 0}, 0.3f, false);
  SphereCollider* ghost = Sphere("ghost", {-0.5f, 0, 0}, 0.3f, false);
  // The two branches differ in timing: Destroy waits for the end of the frame, while
  // SetActive(false) works at once, in the middle of the delivery. That is why the prey still gets
  // its callbacks and the ghost does not.
  hunter->gameObject().GetComponent<Recorder>()->onEnter = [&](Collider& other) {
    if (other.gameObject().name == "prey") w->Destroy(other.gameObject());
    if (other.gameObject().name == "ghost") other.gameObject().SetActive(false);
  };
  w.Step();
  // The prey lives to the end of the frame and still hears its enter; the ghost went
  // inactive before its turn, so it hears nothing.
  EXPECT_EQ(Take(), (Events{"hunter enter prey", "prey enter hunter", "hunter enter ghost", "hunter stay prey",
                            "prey stay hunter"}));
  // The prey is gone by now and cannot be named, so it causes no leave. The ghost still exists,
  // inactive, and so the hunter hears a leave for it.
  w.Step();
  EXPECT_EQ(Take(), (Events{"hunter exit ghost"}));
  // The hook is still in place and turns the ghost off again during this enter, so only the first
  // event of the step is checked.
  ghost->gameObject().SetActive(true);
  w.Step();
  EXPECT_EQ(Take().front(), "hunter enter ghost");
}

TEST_F(PhysicsTest, ChangedShapeFieldsAreSeenAtTheNextStep) {
  SphereCollider* s = Sphere("guard", {0, 0, 0}, 0.5f, false);
  // The body makes the pair dynamic without movement. Without it the guard, which never moves,
  // would not be tested against the figure.
  s->gameObject().AddComponent<Rigidbody>()->FreezeAll();
  Sphere("figure", {5, 0, 0}, 0.5f, false);
  w.Step();
  EXPECT_TRUE(Take().empty());  // neither is a trigger
  // The distance is 5. Radii of 0.5 + 0.5 do not reach it, 8 + 0.5 do. Both fields are plain
  // writes, so the step itself has to notice the change.
  s->radius = 8;
  s->isTrigger = true;
  w.Step();
  EXPECT_EQ(Take().front(), "guard enter figure");
}

TEST_F(PhysicsTest, RayHonoursLengthMaskAndTriggers) {
  // The ground spans y = -1 to 0 and the fog y = 1.5 to 2.5. Going down from y = 5, a ray meets
  // the fog after 2.5 and the ground after 5.
  Box("ground", {0, -0.5f, 0}, {10, 1, 10}, false, kFloor);
  Box("fog", {0, 2, 0}, {10, 1, 10}, true, Layers::kDefault);
  physics().SyncTransforms();  // the sizes were set after the colliders were added
  RaycastHit hit;
  Vec3 from{1, 5, 1}, down{0, -1, 0};
  ASSERT_TRUE(physics().Raycast(from, down, 10, Layers::kAll, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "ground");  // triggers are passed through
  EXPECT_FLOAT_EQ(hit.distance, 5);
  EXPECT_FLOAT_EQ(hit.point.y, 0);
  EXPECT_FLOAT_EQ(hit.normal.y, 1);

  // The length limit is inclusive: a hit at exactly 5 counts, while 4.99 falls short.
  EXPECT_TRUE(physics().Raycast(from, down, 5, Layers::kAll, hit));
  EXPECT_FALSE(physics().Raycast(from, down, 4.99f, Layers::kAll, hit));
  // Masking out the floor layer leaves only the fog, which is a trigger and is passed through by
  // default, so nothing is hit.
  EXPECT_FALSE(physics().Raycast(from, down, 10, ~Layers::Bit(kFloor), hit));
  // A negative length and, below it, a zero direction are answered with no hit.
  EXPECT_FALSE(physics().Raycast(from, down, -1, Layers::kAll, hit));
  EXPECT_FALSE(physics().Raycast(from, Vec3{}, 10, Layers::kAll, hit));

  // The direction need not have unit length. Tripled, it still gives the distance in world units,
  // 2.5, not a third of it.
  ASSERT_TRUE(physics().Raycast(from, down * 3, 10, Layers::kAll, hit, QueryTriggers::Collide));
  EXPECT_EQ(hit.collider->gameObject().name, "fog");
  EXPECT_FLOAT_EQ(hit.distance, 2.5f);
  // This flag decides for calls that leave the trigger argument at its default. An explicit Ignore
  // or Collide overrides it, and the flag stays on for the rest of the test.
  physics().queriesHitTriggers = true;
  ASSERT_TRUE(physics().Raycast(from, down, 10, Layers::kAll, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "fog");
  ASSERT_TRUE(physics().Raycast(from, down, 10, Layers::kAll, hit, QueryTriggers::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name, "ground");

  // A ray that starts inside a collider does not see it.
  EXPECT_FALSE(physics().Raycast({0, -0.5f, 0}, down, 10, Layers::kAll, hit));

  // Layer and trigger changes count from the next step on.
  ASSERT_TRUE(physics().Raycast(from, down, 10, Layers::kAll, hit, QueryTriggers::Ignore));
  hit.collider->gameObject().layer = Layers::kDefault;
  hit.collider->isTrigger = true;
  // The ground's object is already on another layer and marked as a trigger, but the query still
  // answers from the state of the last sync and finds it as a solid floor.
  EXPECT_TRUE(physics().Raycast(from, down, 10, Layers::Bit(kFloor), hit, QueryTriggers::Ignore));
  w.Step();
  // After the step nothing is left on the floor layer. Fog and ground now share the default layer
  // as triggers, and the fog is the nearer one.
  EXPECT_FALSE(physics().Raycast(from, down, 10, Layers::Bit(kFloor), hit, QueryTriggers::Collide));
  ASSERT_TRUE(physics().Raycast(from, down, 10, Layers::Bit(Layers::kDefault), hit, QueryTriggers::Collide));
  EXPECT_EQ(hit.collider->gameObject().name, "fog");
  EXPECT_TRUE(physics().broadphase().Valid());
}

TEST_F(PhysicsTest, QueriesSeeMovesAfterTheStep) {
  // The first ray below runs with no step or sync before it: a collider can be found as soon as it
  // is added. The near face is half a unit before the centre, so 10 gives 9.5.
  BoxCollider* b = Box("crate", {0, 0, 10}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAll, hit));
  EXPECT_FLOAT_EQ(hit.distance, 9.5f);
  b->transform().SetPosition({0, 0, 5});
  physics().SyncTransforms();
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAll, hit));
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  b->transform().SetPosition({0, 0, 3});
  w.Step();
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 20, Layers::kAll, hit));
  EXPECT_FLOAT_EQ(hit.distance, 2.5f);
}

// Every shape kind, rotated and scaled, against the broadphase and the brute force.
TEST_F(PhysicsTest, NearestHitMatchesBruteForceOverARandomScene) {
  // The fixed seed makes a failing index repeat from run to run on the same standard library.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 300; ++i) {
    SceneObject& o = Obj(std::to_string(i), {u(rng) * 30, u(rng) * 5, u(rng) * 30}, false);
    o.transform().SetRotation(Quat::Euler({u(rng) * 180, u(rng) * 180, u(rng) * 180}));
    o.transform().SetLocalScale({1 + u(rng) * 0.5f, 1 + u(rng) * 0.5f, 1 + u(rng) * 0.5f});
    // Layer and shape kind both come from i % 3, so layer 0 holds the boxes, layer 1 the spheres
    // and layer 2 the capsules.
    o.layer = i % 3;
    bool trigger = i % 7 == 0;
    switch (i % 3) {
      case 0:
        o.AddComponent<BoxCollider>()->size = {1 + u(rng), 1 + u(rng), 1 + u(rng)};
        break;
      case 1:
        o.AddComponent<SphereCollider>()->radius = 0.5f + u(rng) * 0.3f;
        break;
      default: {
        auto* c = o.AddComponent<CapsuleCollider>();
        // Capsules have i % 3 == 2, so i = 8 lies along x and i = 2 along z.
        c->direction = i % 4 == 0 ? 0 : 2;
        c->height = 2.5f;
        break;
      }
    }
    o.GetComponent<Collider>()->isTrigger = trigger;
  }
  w.Step();
  EXPECT_TRUE(physics().broadphase().Valid());
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    Vec3 o{u(rng) * 35, u(rng) * 8, u(rng) * 35};
    Vec3 d{u(rng), u(rng), u(rng)};
    float len = 5 + (u(rng) + 1) * 30;
    // Every fifth ray asks for layer 1 alone, which holds only spheres, so the tree has to skip
    // nearer shapes of other layers.
    uint32_t mask = i % 5 == 0 ? Layers::Bit(1) : Layers::kAll;
    QueryTriggers triggers = i % 2 ? QueryTriggers::Collide : QueryTriggers::Default;
    RaycastHit a, b;
    bool ha = physics().Raycast(o, d, len, mask, a, triggers);
    bool hb = physics().RaycastBruteForce(o, d, len, mask, b, triggers);
    ASSERT_EQ(ha, hb) << i;
    if (!ha) continue;
    ++hits;
    ASSERT_EQ(a.collider, b.collider) << i;
    // Compared exactly, without a tolerance: the tree may only narrow down which colliders are
    // tested, not change the result for the one it hits.
    EXPECT_EQ(a.distance, b.distance);
    // The hit point lies on the surface of what it hit.
    EXPECT_LT((a.collider->ClosestPoint(a.point) - a.point).Length(), 1e-3f);
    EXPECT_NEAR(a.normal.Length(), 1, 1e-4f);
    // The normal faces the ray's origin. Only the sign matters, so the direction can stay
    // unnormalized.
    EXPECT_LE(Dot(a.normal, d), 0);
  }
  // Guards against passing on misses alone, since two searches that find nothing also agree.
  EXPECT_GT(hits, 100);
}

// One ray against one collider on an object at the origin. The make function poses the object,
// adds the collider and returns it, so the test can check that this is what was hit.
struct RayCase {
  const char* name;
  std::function<Collider*(SceneObject&)> make;
  Vec3 origin, direction;
  float distance;  // < 0: no hit
  Vec3 normal;
};

TEST_F(PhysicsTest, EachShapeRaycastWithRotationAndScale) {
  const std::vector<RayCase> cases = {
      // size (1, 1, 4) turned 90 degrees about y lies along x: ends at x = +-2.
      {"long box turned",
       [](SceneObject& o) {
         o.transform().SetRotation(Quat::Euler({0, 90, 0}));
         auto* c = o.AddComponent<BoxCollider>();
         c->size = {1, 1, 4};
         return c;
       },
       {-10, 0, 0},
       {1, 0, 0},
       8,
       {-1, 0, 0}},
      // scale 2 doubles the half height to 1 and the offset centre to y = 1: top at 2.
      {"scaled box with centre",
       [](SceneObject& o) {
         o.transform().SetLocalScale({1, 2, 1});
         auto* c = o.AddComponent<BoxCollider>();
         c->center = {0, 0.5f, 0};
         return c;
       },
       {0, 10, 0},
       {0, -1, 0},
       8,
       {0, 1, 0}},
      {"box turned 45 degrees",
       [](SceneObject& o) {
         // The turned box fills |x| + |z| <= sqrt(0.5), about 0.707. At x = -0.2 the ray enters at
         // z = -0.507, so from z = -5 it travels 4.493, which is 5.2 - 0.707.
         o.transform().SetRotation(Quat::Euler({0, 45, 0}));
         return o.AddComponent<BoxCollider>();
       },
       {-0.2f, 0, -5},
       {0, 0, 1},
       5.2f - std::sqrt(0.5f),
       {-std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
      // radius 0.5 scaled by the largest axis, 3.
      {"sphere scaled",
       [](SceneObject& o) {
         o.transform().SetLocalScale({1, 3, 2});
         return o.AddComponent<SphereCollider>();
       },
       {10, 0, 0},
       {-1, 0, 0},
       8.5f,
       {1, 0, 0}},
      {"sphere missed",
       [](SceneObject& o) { return o.AddComponent<SphereCollider>(); },
       {10, 0.51f, 0},
       {-1, 0, 0},
       -1,
       {}},
      // x capsule turned 90 about z stands along y; scale 2: radius 1, tips at +-4.
      {"capsule turned, top cap",
       [](SceneObject& o) {
         o.transform().SetRotation(Quat::Euler({0, 0, 90}));
         o.transform().SetLocalScale({2, 2, 2});
         auto* c = o.AddComponent<CapsuleCollider>();
         c->direction = 0;
         c->height = 4;
         return c;
       },
       {0, 10, 0},
       {0, -1, 0},
       6,
       {0, 1, 0}},
      {"capsule turned, side",
       [](SceneObject& o) {
         // The straight part reaches from y = -3 to 3, as the caps take the last unit on each
         // side. At y = 2.5 the ray meets the side at x = -1, after 9.
         o.transform().SetRotation(Quat::Euler({0, 0, 90}));
         o.transform().SetLocalScale({2, 2, 2});
         auto* c = o.AddComponent<CapsuleCollider>();
         c->direction = 0;
         c->height = 4;
         return c;
       },
       {-10, 2.5f, 0},
       {1, 0, 0},
       9,
       {-1, 0, 0}},
      // A height below two radii is a sphere.
      {"capsule shorter than its caps",
       [](SceneObject& o) {
         auto* c = o.AddComponent<CapsuleCollider>();
         c->height = 0.2f;
         return c;
       },
       {0, 5, 0},
       {0, -1, 0},
       4.5f,
       {0, 1, 0}},
  };
  for (const RayCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    // A new world for each case keeps the shapes of earlier cases, all placed at the origin, out
    // of the ray's way.
    test::TestWorld tw;
    SceneObject& o = tw->CreateObject(rc.name);
    Collider* c = rc.make(o);
    // Most cases change size, centre or height after adding the collider, so the ray needs this
    // sync to see the final shape.
    tw->System<Physics>().SyncTransforms();
    RaycastHit hit;
    bool got = tw->System<Physics>().Raycast(rc.origin, rc.direction, 100, Layers::kAll, hit);
    ASSERT_EQ(got, rc.distance >= 0);
    if (!got) continue;
    EXPECT_EQ(hit.collider, c);
    EXPECT_NEAR(hit.distance, rc.distance, 1e-4f);
    EXPECT_NEAR((hit.normal - rc.normal).Length(), 0, 1e-4f);
    EXPECT_NEAR((hit.point - (rc.origin + rc.direction.Normalized() * rc.distance)).Length(), 0, 1e-4f);
  }
}

// The shape from a stays at the origin and the one from b goes to bPos. Both functions only add a
// collider and set rotation or scale, not position.
struct OverlapCase {
  const char* name;
  std::function<void(SceneObject&)> a, b;
  Vec3 bPos;
  bool overlaps;
};

TEST_F(PhysicsTest, EachShapePairOverlapWithRotationAndScale) {
  // Cases come in pairs just inside and just outside the exact touching distance, so an error
  // larger than this in the overlap test flips one of them.
  constexpr float e = 1e-3f;
  const float r2 = std::sqrt(2.0f);
  // The radius is captured by value because the inner function outlives this call and runs later
  // from the table.
  auto sphere = [](float r) { return [r](SceneObject& o) { o.AddComponent<SphereCollider>()->radius = r; }; };
  auto turnedCube = [](Vec3 euler) {
    return [euler](SceneObject& o) {
      o.transform().SetRotation(Quat::Euler(euler));
      o.AddComponent<BoxCollider>()->size = {2, 2, 2};
    };
  };
  auto cube = [&](float yaw) { return turnedCube({0, yaw, 0}); };
  // Along x, radius 0.5 (0.25 scaled by 2), tips at +-2.
  auto capsuleX = [](SceneObject& o) {
    o.transform().SetLocalScale({2, 2, 2});
    auto* c = o.AddComponent<CapsuleCollider>();
    c->radius = 0.25f;
    c->height = 2;
    c->direction = 0;
  };
  // The radius stays at its default of 0.5, so the tips are at z = +-2 and a sphere of radius 0.5
  // touches them at 2.5.
  auto capsuleZ = [](SceneObject& o) {
    auto* c = o.AddComponent<CapsuleCollider>();
    c->direction = 2;
    c->height = 4;
  };
  // Diagonal offsets are split over their axes: 0.5 / sqrt 3 on three axes is a distance of 0.5
  // from the corner, and 2 / sqrt 2 on x and z is a distance of 2. Each crossed ridge reaches sqrt
  // 2, so together they part at 2 * sqrt 2.
  const std::vector<OverlapCase> cases = {
      {"spheres touching", sphere(1), sphere(0.5f), {1.5f - e, 0, 0}, true},
      {"spheres apart", sphere(1), sphere(0.5f), {1.5f + e, 0, 0}, false},
      // Near the cube's corner the boxes overlap while the sphere does not.
      {"sphere by cube corner, outside", cube(0), sphere(0.5f),
       Vec3{1, 1, 1} + Vec3{1, 1, 1} * (0.5f / std::sqrt(3.0f) + e), false},
      {"sphere by cube corner, inside", cube(0), sphere(0.5f),
       Vec3{1, 1, 1} + Vec3{1, 1, 1} * (0.5f / std::sqrt(3.0f) - e), true},
      {"sphere by turned cube edge", cube(45), sphere(0.5f), {r2 + 0.5f + e, 0, 0}, false},
      {"sphere in turned cube edge", cube(45), sphere(0.5f), {r2 + 0.5f - e, 0, 0}, true},
      // A cube turned 45 degrees reaches sqrt 2 along x with its edge.
      {"cubes edge to face, apart", cube(0), cube(45), {1 + r2 + e, 0, 0}, false},
      {"cubes edge to face, touching", cube(0), cube(45), {1 + r2 - e, 0, 0}, true},
      // Their bounding boxes overlap; only the turned faces tell them apart.
      {"turned cubes face to face, apart", cube(45), cube(45), Vec3{1, 0, 1} * ((2 + e) / r2), false},
      {"turned cubes face to face, touching", cube(45), cube(45), Vec3{1, 0, 1} * ((2 - e) / r2), true},
      // A ridge along z under a ridge along x: only the cross axis of the two edges separates them.
      {"crossed ridges, apart", turnedCube({0, 0, 45}), turnedCube({45, 0, 0}), {0, 2 * r2 + e, 0}, false},
      {"crossed ridges, touching", turnedCube({0, 0, 45}), turnedCube({45, 0, 0}), {0, 2 * r2 - e, 0}, true},
      {"capsule over cube, apart", cube(0), capsuleX, {0, 1.5f + e, 0}, false},
      {"capsule over cube, touching", cube(0), capsuleX, {0, 1.5f - e, 0}, true},
      {"capsule tip at cube face", cube(0), capsuleX, {3 - e, 0, 0}, true},
      {"capsule tip off cube edge", cube(45), capsuleX, {r2 + 2 + e, 0, 0}, false},
      {"capsules crossing, apart", capsuleX, capsuleZ, {0, 1 + e, 0}, false},
      {"capsules crossing, touching", capsuleX, capsuleZ, {0, 1 - e, 0}, true},
      {"capsule end and sphere", capsuleZ, sphere(0.5f), {0, 0, 2.5f - e}, true},
      {"capsule end and sphere, apart", capsuleZ, sphere(0.5f), {0, 0, 2.5f + e}, false},
  };
  for (const OverlapCase& oc : cases) {
    SCOPED_TRACE(oc.name);
    test::TestWorld tw;
    SceneObject& a = tw->CreateObject("a");
    oc.a(a);
    SceneObject& b = tw->CreateObject("b");
    b.transform().SetPosition(oc.bPos);
    oc.b(b);
    Shape sa = a.GetComponent<Collider>()->WorldShape(), sb = b.GetComponent<Collider>()->WorldShape();
    EXPECT_EQ(sa.Overlaps(sb), oc.overlaps);
    // Asked both ways, because each order of shape kinds must give the same answer.
    EXPECT_EQ(sb.Overlaps(sa), oc.overlaps);
    // The same answer through the contacts of a step.
    std::vector<std::string> events;
    // One trigger and one body are what a step needs to report the pair. Only b has a recorder, so
    // any event in the list means that the two touched.
    a.GetComponent<Collider>()->isTrigger = true;
    b.AddComponent<Rigidbody>();
    b.AddComponent<Recorder>()->log = &events;
    tw.Step();
    EXPECT_EQ(!events.empty(), oc.overlaps);
    // A sphere of radius 0 works as a point query at b's centre. It always finds b, and finds a
    // too when that point lies inside a. Collide is needed because a is a trigger by now.
    EXPECT_EQ(tw->System<Physics>().OverlapSphere(oc.bPos, 0, Layers::kAll, QueryTriggers::Collide).size(),
              a.GetComponent<Collider>()->WorldShape().Contains(oc.bPos) ? 2u : 1u);
  }
}

TEST(Broadphase, StaysValidAndAnswersLikeBruteForceUnderChurn) {
  Broadphase bp;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 100);
  struct Item {
    // A value below 0 means the item is not in the tree. The loop creates a proxy for such items
    // and moves or destroys the others.
    int proxy = -1;
    Aabb box;
  };
  std::vector<Item> items(400);
  auto randomBox = [&] {
    Vec3 p{u(rng), u(rng) * 0.1f, u(rng)};
    Vec3 s{u(rng) * 0.03f, u(rng) * 0.03f, u(rng) * 0.03f};
    return Aabb{p, p + s};
  };
  for (int round = 0; round < 4000; ++round) {
    Item& it = items[rng() % items.size()];
    Aabb box = randomBox();
    if (it.proxy < 0) {
      it.box = box;
      // The item's index is stored as the user value, so query results can be compared directly
      // with positions in the list.
      it.proxy = bp.CreateProxy(box, static_cast<int>(&it - items.data()), 1, 0);
    } else if (rng() % 4 == 0) {
      bp.DestroyProxy(it.proxy);
      it.proxy = -1;
    } else {
      // Small moves mostly stay inside the fat box.
      Vec3 d{u(rng) * 0.004f - 0.2f, 0, u(rng) * 0.004f - 0.2f};
      // One move in eight jumps to a new random place, which forces the leaf to be put back
      // elsewhere. The others shift by at most 0.2 along x and z.
      it.box = rng() % 8 == 0 ? box : Aabb{it.box.min + d, it.box.max + d};
      bp.MoveProxy(it.proxy, it.box);
    }
    bp.Maintain();  // rebuilds now and then under this much churn
  }
  ASSERT_TRUE(bp.Valid());
  int live = 0;
  for (auto& it : items) live += it.proxy >= 0;
  EXPECT_EQ(bp.leafCount(), live);
  EXPECT_LE(bp.height(), 24);  // balanced: about 2 log2 of the leaves at worst
  for (int q = 0; q < 200; ++q) {
    Aabb probe = randomBox().Fattened(3);
    std::vector<int> got, want;
    bp.Query(probe, Layers::kAll, Layers::kAll, [&](int user) { got.push_back(user); });
    // The expectation uses the fat boxes, since those are what the tree tests. Indices are added
    // in ascending order, so only the tree's results need sorting.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].proxy >= 0 && bp.FatBox(items[i].proxy).Overlaps(probe)) want.push_back(static_cast<int>(i));
    std::sort(got.begin(), got.end());
    // Comparing whole lists also catches an item reported twice, not only a missing or extra one.
    EXPECT_EQ(got, want);
    // Every truly overlapping box is among the results.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].proxy >= 0 && items[i].box.Overlaps(probe)) {
        EXPECT_TRUE(std::binary_search(got.begin(), got.end(), static_cast<int>(i)));
      }
    }
  }
}

// The tree walked against itself finds every pair of overlapping fat boxes with an
// active leaf and a trigger among them, once each, and no other: what the trigger pair
// search rests on. Leaves moving on re-enter with boxes reaching ahead of them.
TEST(Broadphase, PairWalkFindsEveryOverlapOnceLikeBruteForce) {
  Broadphase bp;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  struct Item {
    int proxy;
    Aabb box;
    bool trigger, active;
  };
  std::vector<Item> items;
  for (int i = 0; i < 300; ++i) {
    Vec3 p{u(rng) * 60, u(rng) * 2, u(rng) * 60};
    Vec3 s{0.3f + u(rng) * (i % 25 == 0 ? 12 : 1.5f), 0.5f + u(rng), 0.3f + u(rng) * 1.5f};  // a few long ones
    // Two thirds are triggers and three quarters are active. Item 0 is neither, so pairs without a
    // trigger or without an active side occur too.
    Item it{-1, Aabb{p, p + s}, i % 3 != 0, i % 4 != 0};
    // The last two arguments keep solids and triggers apart. The pair walk below is given no
    // trigger flag, so it can only learn from these which leaves are triggers.
    it.proxy = bp.CreateProxy(it.box, i, it.trigger ? 0 : 1, it.trigger ? 1 : 0);
    items.push_back(it);
  }
  for (int step = 0; step < 40; ++step) {
    for (Item& it : items) {
      // Inactive items never move, but they still belong in a pair when the other side is active.
      if (!it.active) continue;
      // The x shift lies between -0.12 and 0.28, so items drift forward by about 0.08 a step.
      // Passing the shift to MoveProxy lets the fat box reach ahead in that direction.
      const Vec3 d{(u(rng) - 0.3f) * 0.4f, 0, (u(rng) - 0.5f) * 0.4f};
      it.box = Aabb{it.box.min + d, it.box.max + d};
      bp.MoveProxy(it.proxy, it.box, d);
    }
    bp.Maintain();
    ASSERT_TRUE(bp.Valid());
    std::vector<std::pair<int, int>> got, want;
    // The walk may report a pair in either order, so the smaller index is put first to match the
    // loop below.
    bp.ForEachOverlappingPair([&](int i) { return items[static_cast<size_t>(i)].active; },
                              [&](int a, int b) { got.emplace_back(std::min(a, b), std::max(a, b)); });
    for (size_t a = 0; a < items.size(); ++a) {
      // Every box lies in its fat box: the walk may miss no true overlap.
      ASSERT_TRUE(bp.FatBox(items[a].proxy).Contains(items[a].box));
      for (size_t b = a + 1; b < items.size(); ++b) {
        const Item &x = items[a], &y = items[b];
        if ((x.active || y.active) && (x.trigger || y.trigger) && bp.FatBox(x.proxy).Overlaps(bp.FatBox(y.proxy)))
          want.emplace_back(static_cast<int>(a), static_cast<int>(b));
      }
    }
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, want) << "step " << step;
    // Keeps each step meaningful: with hardly any overlaps, the comparison above would prove
    // little.
    ASSERT_GT(want.size(), 20u);
  }
}

// A context that resolves no object and no asset, enough for the fields read here, which are
// numbers, flags and vectors.
class NoContext : public LoadContext {
 public:
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index, std::string_view, std::string_view) override {
    return Error{"no assets here"};
  }
};

TEST_F(PhysicsTest, TemplateFieldsReachTheComponents) {
  NoContext ctx;
  // Finds the type and field by name, as strings, and writes through the field's own reader. A
  // failed assert leaves only this lambda, so the test goes on with the next field.
  auto set = [&](Component& c, const char* type, const char* field, const Json& value) {
    const ComponentType* t = TypeRegistry::Global().Find(type);
    ASSERT_NE(t, nullptr) << type;
    const FieldInfo* f = t->FindField(field);
    ASSERT_NE(f, nullptr) << type << "." << field;
    Status read = f->read(c, value, ctx);
    EXPECT_TRUE(read) << read.error().message;
  };
  SceneObject& o = w->CreateObject("o");
  auto* cap = o.AddComponent<CapsuleCollider>();
  set(*cap, "CapsuleCollider", "center", Json::array({0, 1, 0}));
  set(*cap, "CapsuleCollider", "radius", 0.25);
  set(*cap, "CapsuleCollider", "height", 3);
  set(*cap, "CapsuleCollider", "direction", 2);
  set(*cap, "CapsuleCollider", "isTrigger", true);
  // The second entry stays zero for a capsule; the others are centre, radius, height and
  // direction. The trigger flag is not among the params and is checked separately.
  EXPECT_EQ(cap->params(), (Collider::Params{{0, 1, 0}, {}, 0.25f, 3, 2}));
  EXPECT_TRUE(cap->isTrigger);
  auto* box = o.AddComponent<BoxCollider>();
  set(*box, "BoxCollider", "size", Json::array({1, 2, 3}));
  set(*box, "BoxCollider", "center", Json::array({0, 0, 1}));
  EXPECT_EQ(box->size, (Vec3{1, 2, 3}));
  auto* sph = o.AddComponent<SphereCollider>();
  set(*sph, "SphereCollider", "radius", 8);
  set(*sph, "SphereCollider", "isTrigger", true);
  EXPECT_EQ(sph->radius, 8);
  auto* body = o.AddComponent<Rigidbody>();
  // All six freeze flags have to arrive for AllFrozen to hold, so a single wrong field name or
  // binding among them fails the test.
  for (const char* f : {"freezePositionX", "freezePositionY", "freezePositionZ", "freezeRotationX", "freezeRotationY",
                        "freezeRotationZ", "isKinematic"})
    set(*body, "Rigidbody", f, true);
  set(*body, "Rigidbody", "useGravity", false);
  EXPECT_TRUE(body->AllFrozen());
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(body->useGravity);
}

}  // namespace
}  // namespace hue
