/*
 * Checks the one-instance-per-type base class: instance() finds or creates the component, and a
 * second one destroys its own object when it awakes. The order of Awake and the first instance()
 * call matters, so both orders are tried, using deferred Awake to hold the first back. Log lines
 * serve as evidence of which path was taken. The verbose and keepAlive switches are static and are
 * put back after each fixture test.
 */
#include "support/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestWorld.h"

namespace hue::singleton_test {

class Jukebox : public Singleton<Jukebox> {};
class Radio : public Singleton<Radio> {};
// Derives from the wrong base: it can never be Jukebox's instance.
class NotAJukebox : public Singleton<Jukebox> {};

class SingletonTest : public ::testing::Test {
 protected:
  // These switches belong to the type and not to the world, so a new TestWorld would not reset
  // them and one test's setting would leak into the next.
  void TearDown() override {
    Singleton<Jukebox>::verbose = false;
    Singleton<Jukebox>::keepAlive = true;
  }
  std::vector<std::string> Texts(LogLevel level) {
    std::vector<std::string> out;
    for (auto& l : w->log.lines)
      if (l.level == level) out.push_back(l.text);
    return out;
  }
  test::TestWorld w;
};

TEST_F(SingletonTest, FirstUseCreatesAnObjectNamedAfterTheTypeAndKeepsReturningIt) {
  EXPECT_FALSE(Jukebox::isInstanceAlive());
  EXPECT_TRUE(w->AllObjects().empty()) << "asking whether one is alive must not create one";

  Jukebox* first = Jukebox::instance();
  ASSERT_NE(first, nullptr);
  // The object carries the full scoped name, whereas log messages use the short one.
  EXPECT_EQ(first->gameObject().name, "hue::singleton_test::Jukebox");
  EXPECT_TRUE(first->gameObject().keepAcrossScenes);
  EXPECT_TRUE(Jukebox::isInstanceAlive());
  EXPECT_EQ(Jukebox::instance(), first);
  EXPECT_EQ(w->AllObjects().size(), 1u);
  // Each type has its own instance.
  EXPECT_FALSE(Radio::isInstanceAlive());
  // The two types are unrelated, so both pointers are converted to their common base to be
  // compared.
  EXPECT_NE(static_cast<Component*>(Radio::instance()), static_cast<Component*>(first));
}

// The component that awakes first wins. The later one destroys its whole object, not just itself,
// so a singleton should not share an object with anything that must outlive a duplicate.
TEST_F(SingletonTest, SecondComponentDestroysItsOwnObjectAndLogsBothNames) {
  Singleton<Jukebox>::verbose = true;
  auto& a = w->CreateObject("LobbyMusic");
  Jukebox* kept = a.AddComponent<Jukebox>();
  auto& b = w->CreateObject("StrayMusic");
  b.AddComponent<Jukebox>();

  EXPECT_EQ(Jukebox::instance(), kept);
  EXPECT_FALSE(a.destroying());
  EXPECT_TRUE(b.destroying());
  EXPECT_EQ(Texts(LogLevel::Info), (std::vector<std::string>{
                                       "SingleAccessPoint instance found Jukebox",
                                       "SingleAccessPoint, Destroy duplicate instance StrayMusic of LobbyMusic",
                                   }));
  EXPECT_TRUE(Texts(LogLevel::Error).empty());
  // The duplicate is only marked until this step removes it.
  w.Step();
  EXPECT_EQ(w->AllObjects().size(), 1u);
  EXPECT_EQ(Jukebox::instance(), kept);
}

TEST_F(SingletonTest, QuietByDefault) {
  w->CreateObject("a").AddComponent<Jukebox>();
  w->CreateObject("b").AddComponent<Jukebox>();
  EXPECT_TRUE(w->log.lines.empty());
}

TEST_F(SingletonTest, ComponentFoundBeforeItsAwakeStaysRegistered) {
  Singleton<Jukebox>::verbose = true;
  w->BeginDeferredAwake();
  auto& obj = w->CreateObject("FromTemplate");
  Jukebox* j = obj.AddComponent<Jukebox>();
  // This lookup registers the component early. When its own Awake runs later it meets a registered
  // instance, itself, and must not take that for a rival.
  EXPECT_EQ(Jukebox::instance(), j);  // found in the scene, Awake not run yet
  w->EndDeferredAwake({&obj});

  EXPECT_FALSE(obj.destroying());
  EXPECT_EQ(Jukebox::instance(), j);
  EXPECT_TRUE(obj.keepAcrossScenes);
  // The message appears once, so the late Awake did not register the component a second time.
  EXPECT_EQ(Texts(LogLevel::Info), std::vector<std::string>{"SingleAccessPoint instance found Jukebox"});
}

// Here instance() has to create the object while Awake is held back. If registration waited for
// Awake, the second call could not rely on it and might create another.
TEST_F(SingletonTest, InstanceMadeWhileATemplateIsBuiltIsRegisteredAtOnce) {
  w->BeginDeferredAwake();
  Jukebox* made = Jukebox::instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Jukebox::instance(), made);
  w->EndDeferredAwake({&made->gameObject()});
  EXPECT_FALSE(made->gameObject().destroying()) << "its own late Awake must not count it as a duplicate";
  EXPECT_EQ(Jukebox::instance(), made);
}

TEST_F(SingletonTest, KeepAliveOffLeavesTheObjectToTheScene) {
  // Set before the first use, because the flag is applied when the instance is registered.
  Singleton<Jukebox>::keepAlive = false;
  EXPECT_FALSE(Jukebox::instance()->gameObject().keepAcrossScenes);
}

// Once destroyed, the old instance must not be handed out again; the next use builds a new one,
// which then defends its place against later components like the first did.
TEST_F(SingletonTest, DestroyedInstanceIsReplacedOnNextUse) {
  Jukebox* old = Jukebox::instance();
  w->Destroy(old->gameObject());
  w.Step();
  EXPECT_FALSE(Jukebox::isInstanceAlive());
  Jukebox* fresh = Jukebox::instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Jukebox::isInstanceAlive());
  EXPECT_EQ(w->AllObjects().size(), 1u);
  // A later component is the duplicate again, not a replacement.
  auto& late = w->CreateObject("late");
  late.AddComponent<Jukebox>();
  EXPECT_TRUE(late.destroying());
}

// The registration is static and could outlive the world that owned the object. After a reset, the
// next instance has to belong to the new world.
TEST_F(SingletonTest, WorldTeardownForgetsTheInstance) {
  Jukebox::instance();
  w.Reset();
  EXPECT_FALSE(Jukebox::isInstanceAlive());
  Jukebox* next = Jukebox::instance();
  EXPECT_EQ(&next->gameObject().world(), w.world.get());
}

// NotAJukebox shares Jukebox's singleton base without being a Jukebox, so its Awake finds nothing
// it can register. The error is logged and the object is left alone rather than treated as a
// duplicate.
TEST_F(SingletonTest, ComponentOfAnotherTypeRegistersNothingAndLogsAnError) {
  Singleton<Jukebox>::verbose = true;
  auto& obj = w->CreateObject("odd");
  obj.AddComponent<NotAJukebox>();
  EXPECT_FALSE(Jukebox::isInstanceAlive());
  EXPECT_FALSE(obj.destroying());
  EXPECT_EQ(Texts(LogLevel::Error), std::vector<std::string>{"SingleAccessPoint<Jukebox> Instance null in Awake"});
}

// Cutting at the last "::" alone would turn "hue::Box<hue::Tape>" into "Tape>", so separators
// inside angle brackets are passed over. A name without any scope comes back whole.
TEST(SingletonNames, ShortNameIsTheLastScopeOutsideTemplateArguments) {
  struct Case {
    const char* full;
    const char* expected;
  };
  const Case cases[] = {
      {"hue::Jukebox", "Jukebox"},
      {"Jukebox", "Jukebox"},
      {"hue::audio::Jukebox", "Jukebox"},
      {"hue::(anonymous namespace)::Tape", "Tape"},
      {"hue::Box<hue::Tape>", "Box<hue::Tape>"},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::ShortTypeName(c.full), c.expected) << c.full;
}

}  // namespace hue::singleton_test
