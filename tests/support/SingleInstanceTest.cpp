/*
 * Checks the claim and release of a single instance through a component that registers under two
 * statics, its own type and its base type. The first to awake takes both, a later one is refused
 * and destroyed, and the statics empty when the holder or its world goes. Both tests share these
 * statics, so each relies on them being empty at its start.
 */
#include "support/SingleInstance.h"

#include <gtest/gtest.h>

#include "testing/TestWorld.h"

namespace hue::single_instance_test {

// A lower room's interface and the single instance above it that implements it.
class Face : public Component {};
class Controller : public Face {
 public:
  static inline StaticHandle<Controller> Instance;
  static inline StaticHandle<Face> AsFace;
  bool built = false;
  void Awake() override {
    // A refused claim has already marked the object for destruction, so nothing after it may run.
    if (!ClaimSingle(*this, Instance, AsFace)) return;
    built = true;
  }
  // Runs for a refused duplicate too, so the release must leave handles that name another instance
  // alone.
  void OnDestroy() override { ReleaseSingle(*this, Instance, AsFace); }
};

TEST(SingleInstanceTest, TheFirstWinsEverywhereAndALaterOneDestroysItselfBeforeItsCreationGoesOn) {
  test::TestWorld w;
  auto* first = w->CreateObject("First").AddComponent<Controller>();
  EXPECT_EQ(Controller::Instance.get(), first);
  EXPECT_EQ(Controller::AsFace.get(), first) << "the interface's static names the same one";
  EXPECT_TRUE(first->built);

  auto* second = w->CreateObject("Second").AddComponent<Controller>();
  EXPECT_FALSE(second->built) << "a duplicate's creation stops at the claim";
  EXPECT_TRUE(second->gameObject().destroying());
  EXPECT_EQ(Controller::Instance.get(), first);
  EXPECT_EQ(Controller::AsFace.get(), first);
  w.Step();
  EXPECT_EQ(Controller::Instance.get(), first) << "the duplicate's end forgets nothing of the first";
  EXPECT_EQ(Controller::AsFace.get(), first);

  w->Destroy(first->gameObject());
  w.Step();
  EXPECT_EQ(Controller::Instance.get(), nullptr);
  EXPECT_EQ(Controller::AsFace.get(), nullptr);
  auto* third = w->CreateObject("Third").AddComponent<Controller>();
  EXPECT_TRUE(third->built) << "once the first is gone a new one registers";
  EXPECT_EQ(Controller::AsFace.get(), third);
}

TEST(SingleInstanceTest, AWorldsTeardownClearsTheInterfacesStaticToo) {
  {
    // The inner scope destroys the world before the statics, which outlive it, are checked.
    test::TestWorld w;
    w->CreateObject("One").AddComponent<Controller>();
    ASSERT_TRUE(Controller::AsFace.get());
  }
  EXPECT_EQ(Controller::Instance.get(), nullptr);
  EXPECT_EQ(Controller::AsFace.get(), nullptr);
}

}  // namespace hue::single_instance_test
