/*
 * Checks the object hierarchy through Transform and SceneObject: which objects count as active,
 * where poses land when parents move, scale or change, how children and components are found and
 * ordered, and what a reused transform starts with. Make builds the trees, under a parent or at
 * the top level, in a fresh world for each test. Many expected poses are worked out by hand or by
 * mapping points, so scale and rotation are judged by where points end up and not by the getters
 * alone. Recorder components write their callbacks to the shared log.
 */
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "testing/LifecycleRecorder.h"
#include "testing/Near.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::Near;
using test::SameRotation;

using test::EventLog;
using test::Recorder;

// The size of the object along its own axis i, measured from where its points land.
float MeasuredScale(const Transform& t, int i) {
  // Length drops the sign, so a mirrored axis measures the same as a plain one. The result relies
  // on Vec3 starting at zero.
  Vec3 axis;
  axis[i] = 1;
  return (t.TransformPoint(axis) - t.position()).Length();
}

class Hierarchy : public ::testing::Test {
 protected:
  SceneObject& Make(const std::string& name, SceneObject* parent = nullptr) {
    return w->CreateObject(name, parent ? &parent->transform() : nullptr);
  }
  EventLog log;  // outlives the world: teardown still reports
  test::TestWorld w;
};

TEST_F(Hierarchy, SetActiveOnAParentDeactivatesTheSubtreeButKeepsOwnFlags) {
  auto& p = Make("p");
  auto& c = Make("c", &p);
  auto& off = Make("off", &c);
  off.SetActive(false);
  c.AddComponent<Recorder>(&log, "c");
  off.AddComponent<Recorder>(&log, "off");
  // Adding the recorders may already have logged creation callbacks; drop them so that the log
  // shows just what SetActive causes.
  log.clear();

  p.SetActive(false);
  EXPECT_FALSE(c.activeInHierarchy());
  EXPECT_TRUE(c.activeSelf());
  // The object off was inactive before, so its recorder has nothing to report in either direction.
  EXPECT_EQ(log, (EventLog{"c:OnDisable"}));
  p.SetActive(true);
  EXPECT_TRUE(c.activeInHierarchy());
  EXPECT_FALSE(off.activeInHierarchy()) << "its own flag keeps it off";
  EXPECT_EQ(log, (EventLog{"c:OnDisable", "c:OnEnable"}));

  // Moving under an inactive parent deactivates; moving out again reactivates.
  auto& hidden = Make("hidden");
  hidden.SetActive(false);
  c.transform().SetParent(&hidden.transform());
  EXPECT_FALSE(c.activeInHierarchy());
  c.transform().SetParent(nullptr);
  EXPECT_TRUE(c.activeInHierarchy());
  EXPECT_EQ(log, (EventLog{"c:OnDisable", "c:OnEnable", "c:OnDisable", "c:OnEnable"}));
  auto& born = Make("born", &hidden);
  EXPECT_FALSE(born.activeInHierarchy()) << "created under an inactive parent";
}

struct PoseCase {
  const char* name;
  Vec3 parentPos, parentEuler, parentScale;
  Vec3 childEuler;  // the child's world rotation
};

TEST_F(Hierarchy, SetActiveReachesEveryChildOfALargeFamily) {
  auto& p = Make("p");
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 40; ++i) kids.push_back(&Make("k" + std::to_string(i), &p));
  p.SetActive(false);
  for (SceneObject* k : kids) EXPECT_FALSE(k->activeInHierarchy()) << k->name;
  p.SetActive(true);
  for (SceneObject* k : kids) EXPECT_TRUE(k->activeInHierarchy()) << k->name;
}

TEST_F(Hierarchy, ReparentingKeepsTheWorldPose) {
  // In each case the child's axes line up with the parent's, or the parent scales by the same size
  // on every axis. Otherwise keeping the world pose would need a shear, which position, rotation
  // and scale cannot express.
  const PoseCase cases[] = {
      {"rotated, uniform scale", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, {10, 20, 30}},
      {"non-uniform scale, child turned", {0, 0, 0}, {0, 0, 0}, {2, 1, 1}, {0, 90, 0}},
      {"rotated, non-uniform, child turned with it", {-4, 1, 0}, {0, 30, 0}, {1, 3, 0.5f}, {0, 30, 0}},
      {"mirrored", {0, 1, 0}, {0, 0, 0}, {-1, 1, 1}, {0, 45, 0}},
  };
  for (const PoseCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto& p = Make("p");
    p.transform().SetLocalPosition(k.parentPos);
    p.transform().SetLocalEulerAngles(k.parentEuler);
    p.transform().SetLocalScale(k.parentScale);
    auto& o = Make("o");
    o.transform().SetPosition({5, -1, 2});
    o.transform().SetEulerAngles(k.childEuler);
    o.transform().SetLocalScale({1, 2, 3});
    const Vec3 wp = o.transform().position();
    const Quat wr = o.transform().rotation();

    // In the second case the child's z lies along the parent's x, which is doubled, so keeping a
    // world size of 3 there takes a local z scale of 1.5. Dividing axis by axis by name would
    // shrink x instead.
    o.transform().SetParent(&p.transform());
    EXPECT_TRUE(Near(o.transform().position(), wp));
    EXPECT_TRUE(SameRotation(o.transform().rotation(), wr));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(MeasuredScale(o.transform(), i), i + 1.0f, 1e-4f) << "axis " << i;
    // Under the mirrored parent a sign may come out negative, so only the size is compared.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(o.transform().lossyScale()[i]), i + 1.0f, 1e-4f);

    o.transform().SetParent(nullptr);
    EXPECT_TRUE(Near(o.transform().position(), wp));
    EXPECT_TRUE(SameRotation(o.transform().rotation(), wr));
    EXPECT_TRUE(Near(o.transform().localScale(), {1, 2, 3}));
  }
}

TEST_F(Hierarchy, SetParentWithoutWorldPositionStaysKeepsTheLocalPose) {
  auto& p = Make("p");
  p.transform().SetLocalPosition({10, 0, 0});
  p.transform().SetLocalScale({2, 2, 2});
  auto& o = Make("o");
  o.transform().SetLocalPosition({1, 0, 0});
  o.transform().SetLocalEulerAngles({0, 90, 0});
  // With false the local numbers stay and the world pose follows: x becomes 10 + 2 * 1 = 12, and
  // the object appears twice as large.
  o.transform().SetParent(&p.transform(), false);
  EXPECT_TRUE(Near(o.transform().localPosition(), {1, 0, 0}));
  EXPECT_TRUE(Near(o.transform().localScale(), {1, 1, 1}));
  EXPECT_TRUE(Near(o.transform().position(), {12, 0, 0}));
}

TEST_F(Hierarchy, RotatedChildUnderANonUniformScaleLandsWhereItsPointsDo) {
  auto& p = Make("p");
  p.transform().SetLocalScale({2, 1, 1});
  auto& c = Make("c", &p);
  c.transform().SetLocalPosition({1, 0, 0});
  c.transform().SetLocalEulerAngles({0, 90, 0});  // its +x lies along the parent's -z
  auto& g = Make("g", &c);
  // In the parent's space g lies at (1, 0, 0) + (0, 0, -1); doubling x gives (2, 0, -1).
  g.transform().SetLocalPosition({1, 0, 0});
  // The parent stretches x only, so one unit along the child's x stays one unit long.
  EXPECT_TRUE(Near(g.transform().position(), {2, 0, -1}));
  // The child's z lies along the parent's x, so x is (1 + 1) * 2 = 4.
  EXPECT_TRUE(Near(c.transform().TransformPoint({0, 0, 1}), {4, 0, 0}));
  // Lossy scale is given along the child's own axes, so the parent's stretch of x shows up in z.
  EXPECT_TRUE(Near(c.transform().lossyScale(), {1, 1, 2}));
}

TEST_F(Hierarchy, ChildOrderSiblingIndexAndFindByPath) {
  auto& root = Make("root");
  auto& a = Make("a", &root);
  auto& b = Make("b", &root);
  auto& c = Make("c", &root);
  auto& deep = Make("deep", &Make("inner", &b));
  deep.SetActive(false);
  auto names = [&] {
    std::string s;
    for (int i = 0; i < root.transform().childCount(); ++i) s += root.transform().GetChild(i)->gameObject().name;
    return s;
  };
  EXPECT_EQ(names(), "abc");
  EXPECT_EQ(c.transform().GetSiblingIndex(), 2);
  c.transform().SetSiblingIndex(0);
  EXPECT_EQ(names(), "cab");
  // An index past the end is clamped to the last place.
  a.transform().SetSiblingIndex(99);
  EXPECT_EQ(names(), "cba");
  EXPECT_EQ(a.transform().GetSiblingIndex(), 2);
  c.transform().SetParent(nullptr);
  c.transform().SetParent(&root.transform());
  EXPECT_EQ(names(), "bac") << "a new child goes last";

  EXPECT_EQ(root.transform().Find("b/inner/deep"), &deep.transform()) << "inactive objects are found too";
  EXPECT_EQ(root.transform().Find("b"), &b.transform());
  EXPECT_EQ(root.transform().Find("b/missing"), nullptr);
  EXPECT_EQ(root.transform().Find("inner"), nullptr) << "a path starts at the direct children";
  EXPECT_TRUE(deep.transform().IsChildOf(root.transform()));
  EXPECT_EQ(deep.transform().root(), &root.transform());
}

class Tagged : public Component {
 public:
  explicit Tagged(int id = 0) : id(id) {}
  int id;
};

std::vector<int> Ids(const std::vector<Tagged*>& v) {
  std::vector<int> out;
  for (Tagged* t : v) out.push_back(t->id);
  return out;
}

TEST_F(Hierarchy, ComponentSearchesInChildrenAndAcrossTheWorld) {
  auto& root = Make("root");
  auto& a = Make("a", &root);
  auto& a1 = Make("a1", &a);
  auto& b = Make("b", &root);
  // The ids are added out of step with the tree so that two orders can be told apart: depth first
  // they read 1, 2, 3, 5, 4, and by creation 4, 3, 2, 1, 5.
  b.AddComponent<Tagged>(4);
  a1.AddComponent<Tagged>(3);
  a.AddComponent<Tagged>(2);
  root.AddComponent<Tagged>(1);
  a1.AddComponent<Tagged>(5);
  a.SetActive(false);

  EXPECT_EQ(Ids(root.GetComponentsInChildren<Tagged>()), (std::vector<int>{1, 4}));
  EXPECT_EQ(Ids(root.GetComponentsInChildren<Tagged>(true)), (std::vector<int>{1, 2, 3, 5, 4})) << "depth first";
  EXPECT_EQ(a.GetComponentInChildren<Tagged>(), nullptr);
  EXPECT_EQ(a.GetComponentInChildren<Tagged>(true)->id, 2);
  // The upward search begins at the object itself and takes its first match, 3 rather than 5. At
  // this point a1 is inactive through a and still answers.
  EXPECT_EQ(a1.GetComponentInParent<Tagged>()->id, 3);
  // Across the world: creation order of the components, whatever the hierarchy.
  EXPECT_EQ(Ids(w->FindObjectsOfType<Tagged>()), (std::vector<int>{4, 1}));
  EXPECT_EQ(Ids(w->FindObjectsOfType<Tagged>(true)), (std::vector<int>{4, 3, 2, 1, 5}));
  a.SetActive(true);
  EXPECT_EQ(w->FindObjectOfType<Tagged>()->id, 4);
  EXPECT_EQ(Ids(w->FindObjectsOfType<Tagged>()), (std::vector<int>{4, 3, 2, 1, 5}));
}

TEST_F(Hierarchy, MovingAnAncestorMovesDescendantsAndBumpsTheirVersion) {
  auto& g = Make("g");
  auto& p = Make("p", &g);
  auto& c = Make("c", &p);
  c.transform().SetLocalPosition({0, 0, 1});
  const uint64_t v0 = c.transform().version();  // seen before its pose was ever read
  // The change must reach the version of a grandchild whose pose nobody has read yet. If unread
  // transforms were skipped, a cache keyed on v0 would go stale unnoticed.
  g.transform().SetLocalPosition({5, 0, 0});
  const uint64_t v1 = c.transform().version();
  EXPECT_NE(v1, v0);
  EXPECT_TRUE(Near(c.transform().position(), {5, 0, 1}));

  g.transform().SetLocalEulerAngles({0, 90, 0});
  g.transform().SetLocalPosition({5, 1, 0});  // twice before anyone looks
  EXPECT_NE(c.transform().version(), v1);
  // The turn takes c's offset from +z to +x, so the sum is (5, 1, 0) + (1, 0, 0).
  EXPECT_TRUE(Near(c.transform().position(), {6, 1, 0}));
  EXPECT_TRUE(Near(c.transform().forward(), {1, 0, 0}));

  const uint64_t v2 = c.transform().version();
  EXPECT_EQ(c.transform().version(), v2) << "reading does not count as a change";
  c.transform().SetPosition({0, 0, 0});
  EXPECT_TRUE(Near(c.transform().position(), {0, 0, 0}));
  // The world offset from g is (-5, -1, 0); undoing the 90 degree turn moves the -5 from x to z.
  EXPECT_TRUE(Near(c.transform().localPosition(), {0, -1, -5}));
}

TEST_F(Hierarchy, TransformPointAndInverseTransformPointRoundTrip) {
  auto& p = Make("p");
  p.transform().SetLocalPosition({1, -2, 3});
  p.transform().SetLocalEulerAngles({15, 40, -20});
  p.transform().SetLocalScale({2, 0.5f, 3});
  auto& c = Make("c", &p);
  c.transform().SetLocalPosition({0.5f, 1, -1});
  c.transform().SetLocalEulerAngles({0, 70, 10});
  c.transform().SetLocalScale({1.5f, 1, 0.25f});
  const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -7, 2.5f}};
  for (Vec3 local : points) {
    Vec3 world = c.transform().TransformPoint(local);
    EXPECT_TRUE(Near(c.transform().InverseTransformPoint(world), local));
    // The same point reached one level at a time.
    Vec3 inParent =
        c.transform().localPosition() + c.transform().localRotation() * Scale(c.transform().localScale(), local);
    // Scale first, then rotate, then move: that is the order in which a local point is carried
    // into its parent's space.
    EXPECT_TRUE(Near(world, p.transform().TransformPoint(inParent)));
  }
  auto& flat = Make("flat");
  // Dividing by the zero scale would give infinity or NaN in x; the other axes divide as usual, 4
  // / 1 and 4 / 2.
  flat.transform().SetLocalScale({0, 1, 2});
  EXPECT_TRUE(Near(flat.transform().InverseTransformPoint({4, 4, 4}), {0, 4, 2})) << "a collapsed axis reads 0";
}

// The world keeps transforms side by side and hands a freed one to the next object.
TEST_F(Hierarchy, AnObjectMadeAfterATeardownStartsWithAFreshTransform) {
  // More objects than one block of the store holds, in a hierarchy, posed and torn down.
  auto& root = Make("root");
  root.transform().SetLocalScale({2, 2, 2});
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 700; ++i) {
    // Even ones hang under root and odd ones under the child made just before. The first, i = 0,
    // is even, so kids.back() is not called on an empty list.
    auto& k = Make("k" + std::to_string(i), i % 2 ? kids.back() : &root);
    k.transform().SetLocalPosition({static_cast<float>(i), 1, 0});
    k.transform().SetLocalEulerAngles({0, 30, 0});
    kids.push_back(&k);
  }
  auto& keep = Make("keep");
  keep.transform().SetLocalPosition({7, 8, 9});
  w->Destroy(root);
  // Destroy only marks the tree; its transforms are freed at the end of this frame.
  w.Step();

  // The new objects take the freed transforms: no pose, parent or child is left over.
  std::vector<SceneObject*> fresh;
  for (int i = 0; i < 701; ++i) fresh.push_back(&Make("f" + std::to_string(i)));
  for (SceneObject* f : fresh) {
    const Transform& t = f->transform();
    EXPECT_EQ(&t.gameObject(), f);
    EXPECT_EQ(t.parent(), nullptr);
    EXPECT_EQ(t.childCount(), 0);
    EXPECT_TRUE(Near(t.position(), {0, 0, 0}));
    EXPECT_TRUE(Near(t.lossyScale(), {1, 1, 1}));
    EXPECT_TRUE(SameRotation(t.rotation(), Quat{}));
  }
  // Each live object has a transform of its own, and the survivor kept its pose.
  for (size_t i = 0; i < fresh.size(); ++i) fresh[i]->transform().SetLocalPosition({static_cast<float>(i), 0, 0});
  // Reading back after all positions are written exposes two objects sharing a transform: the
  // later write would show in the earlier one.
  for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(fresh[i]->transform().position().x, static_cast<float>(i)) << i;
  EXPECT_TRUE(Near(keep.transform().position(), {7, 8, 9}));
  fresh[3]->transform().SetParent(&fresh[700]->transform());
  EXPECT_EQ(fresh[700]->transform().GetChild(0), &fresh[3]->transform());
}

TEST_F(Hierarchy, ParentingUnderADescendantIsRefused) {
  auto& p = Make("p");
  auto& c = Make("c", &p);
  // In debug builds the call has to die with this message. With NDEBUG the macro just runs it in
  // this process, so there it has to return.
  EXPECT_DEBUG_DEATH(p.transform().SetParent(&c.transform()), "descendant");
}

}  // namespace
}  // namespace hue
