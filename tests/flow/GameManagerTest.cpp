/*
 * Checks the settings component in a small test world: loading the record, flipping the switches,
 * rating, quitting and the save warning. A test builds the controls it needs, assigns them and
 * calls Initialize, which loads the stored record and publishes it as GameData::Main. The toggles
 * change that record, update the control and write to the store. The store's text and write count
 * show what was saved, and the app's fields show what was asked of the platform. Controls must be
 * assigned before the first Initialize, as their looks are set only then.
 */
#include "flow/GameManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/ui/UIRect.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

class GameManagerTest : public ::testing::Test {
 protected:
  // A switch control with its "on" and "off" looks.
  SceneObject& MakeToggle(const char* name) {
    // The order of the children matters: index 0 is the "on" look and index 1 the "off" look. Both
    // start active, so neither ShowsOn nor ShowsOff holds until the component has set the control.
    SceneObject& t = w->CreateObject(name);
    w->CreateObject("On", &t.transform());
    w->CreateObject("Off", &t.transform());
    return t;
  }
  // Looks at both children, so a control showing both looks or none counts as neither on nor off.
  static bool ShowsOn(SceneObject& toggle) { return Child(toggle, 0).activeSelf() && !Child(toggle, 1).activeSelf(); }
  static bool ShowsOff(SceneObject& toggle) { return !Child(toggle, 0).activeSelf() && Child(toggle, 1).activeSelf(); }
  static SceneObject& Child(SceneObject& o, int i) { return o.transform().GetChild(i)->gameObject(); }

  void StoreRecord(bool sound, bool vibrate, int level = 3) {
    GameData d(false);
    d.LevelIdx = level;
    d.UseSound = sound;
    d.UseVibrate = vibrate;
    // A failed ASSERT leaves only this helper; the test that called it would still run on.
    ASSERT_TRUE(w.store.SetString("GameData", d.ToJson()));
    // Forgets the setup's own write, so that tests count only what the component saves.
    w.store.writes = 0;
  }

  // Must be declared before gm, whose initializer creates its object in this world. Nothing is
  // loaded yet: each test calls Initialize itself, after filling the store and the fields.
  test::TestWorld w;
  GameManager* gm = w->CreateObject("Settings").AddComponent<GameManager>();
};

TEST_F(GameManagerTest, FirstStartUsesDefaultsAndWritesNothing) {
  SceneObject& sound = MakeToggle("Sound");
  SceneObject& vibrate = MakeToggle("Vibrate");
  gm->SoundToggle = &sound;
  gm->VibrateToggle = &vibrate;
  gm->Initialize();

  ASSERT_NE(GameData::Main.get(), nullptr);
  EXPECT_EQ(gm->Data.get(), GameData::Main.get());
  EXPECT_EQ(*GameData::Main, GameData(false));
  EXPECT_EQ(GameData::Main->LevelIdx, 1);
  EXPECT_EQ(GameData::Main->LastLevelStartColor, -1);
  EXPECT_TRUE(GameData::Main->PlayedLevelIdx.empty());
  EXPECT_TRUE(ShowsOn(sound));
  EXPECT_TRUE(ShowsOn(vibrate));
  // Loading the defaults must not save them; the key stays absent until something changes.
  EXPECT_EQ(w.store.writes, 0);
  EXPECT_FALSE(w.store.HasKey("GameData"));
}

TEST_F(GameManagerTest, InitializeLoadsTheStoredRecordAndShowsItsSwitches) {
  // The two switches differ, so a mix-up between the sound and vibrate controls would show.
  StoreRecord(false, true, 9);
  SceneObject& sound = MakeToggle("Sound");
  SceneObject& vibrate = MakeToggle("Vibrate");
  gm->SoundToggle = &sound;
  gm->VibrateToggle = &vibrate;
  gm->Initialize();
  EXPECT_EQ(GameData::Main->LevelIdx, 9);
  EXPECT_TRUE(ShowsOff(sound));
  EXPECT_TRUE(ShowsOn(vibrate));
}

TEST_F(GameManagerTest, TogglingTwiceRestoresTheSwitchAndSavesEachTime) {
  SceneObject& sound = MakeToggle("Sound");
  SceneObject& vibrate = MakeToggle("Vibrate");
  gm->SoundToggle = &sound;
  gm->VibrateToggle = &vibrate;
  gm->Initialize();

  gm->ToggleSound();
  EXPECT_FALSE(GameData::Main->UseSound);
  EXPECT_TRUE(ShowsOff(sound));
  EXPECT_TRUE(ShowsOn(vibrate));
  // Parsed back from the store's text, because GameData::Main alone would not prove that the
  // change was saved.
  EXPECT_FALSE(GameData::FromJson(*w.store.GetString("GameData")).UseSound);
  gm->ToggleSound();
  EXPECT_TRUE(GameData::Main->UseSound);
  EXPECT_TRUE(ShowsOn(sound));
  EXPECT_EQ(w.store.writes, 2);
  EXPECT_TRUE(GameData::FromJson(*w.store.GetString("GameData")).UseSound);

  gm->ToggleVibrate();
  EXPECT_FALSE(GameData::Main->UseVibrate);
  EXPECT_TRUE(ShowsOff(vibrate));
  EXPECT_TRUE(ShowsOn(sound));
  gm->ToggleVibrate();
  EXPECT_TRUE(ShowsOn(vibrate));
  EXPECT_EQ(w.store.writes, 4);
}

TEST_F(GameManagerTest, MissingTogglesStillLoadAndTheLooksAreSetOnlyOnce) {
  StoreRecord(false, false);
  gm->Initialize();  // no controls in this scene
  EXPECT_FALSE(GameData::Main->UseSound);
  gm->ToggleSound();  // no control to update; the switch and the save still happen
  EXPECT_TRUE(GameData::Main->UseSound);
  EXPECT_EQ(w.store.writes, 1);

  // Initialized is set: a later call reloads but leaves any control's look alone.
  SceneObject& sound = MakeToggle("Sound");
  // Gives the control the "off" look while the record says sound is on. If the second Initialize
  // set looks again, child 0 would come back.
  Child(sound, 0).SetActive(false);
  gm->SoundToggle = &sound;
  gm->Initialize();
  EXPECT_TRUE(GameData::Main->UseSound);
  EXPECT_FALSE(Child(sound, 0).activeSelf());
  EXPECT_TRUE(Child(sound, 1).activeSelf());
}

TEST_F(GameManagerTest, SecondInitializeReloadsAFreshRecordAndDropsUnsavedChanges) {
  StoreRecord(true, true, 5);
  gm->Initialize();
  // Used only up to the next Initialize, which puts another record in place and may end this one's
  // life.
  GameData* first = GameData::Main;
  first->MainScore = 40;  // never saved
  first->LevelIdx = 6;
  gm->Initialize();
  EXPECT_EQ(gm->Data.get(), GameData::Main.get());
  // The stored 5, not the 6 set in memory.
  EXPECT_EQ(GameData::Main->LevelIdx, 5);
  EXPECT_EQ(GameData::Main->MainScore, 0);
  EXPECT_EQ(w.store.writes, 0);
}

TEST_F(GameManagerTest, TogglesBeforeInitializeDoNothing) {
  // No record exists yet, so there is nothing to flip and nothing to write.
  gm->ToggleSound();
  gm->ToggleVibrate();
  EXPECT_EQ(GameData::Main.get(), nullptr);
  EXPECT_EQ(w.store.writes, 0);
}

TEST_F(GameManagerTest, RateOpensOnlyWebAddresses) {
  // Some entries contain a good https address with something before or after it, so the whole
  // string has to be checked and not just searched for a scheme.
  const std::vector<std::string> refused = {"",
                                            "javascript:alert(1)",
                                            "file:///home/player/.ssh/id_rsa",
                                            "market://details?id=game",
                                            "https://example.com/rate; rm -rf ~",
                                            "-https://example.com",
                                            "https://example.com/\nrate"};
  for (const std::string& url : refused) {
    gm->RateURL = url;
    gm->Rate();
  }
  EXPECT_TRUE(w.app.opened.empty());
  gm->RateURL = "https://example.com/rate?app=hue";
  gm->Rate();
  // Exactly one address reached the app, with its query intact.
  EXPECT_EQ(w.app.opened, std::vector<std::string>{"https://example.com/rate?app=hue"});
  EXPECT_FALSE(w.app.quitRequested());
}

TEST_F(GameManagerTest, QuitAsksTheAppToEnd) {
  // Called without Initialize: quitting does not depend on a loaded record.
  gm->Quit();
  EXPECT_TRUE(w.app.quitRequested());
  EXPECT_EQ(w.store.hurries, 1);  // the record starts for the disk at once
}

// A page cannot quit: its quit control goes and the rate control takes the middle of
// the row; where the game can quit both stay as the scene placed them.
TEST(GameManagerApp, QuitControlIsHiddenWhereTheGameCannotQuit) {
  for (bool canQuit : {true, false}) {
    test::TestWorld tw;
    tw.app.canQuit = canQuit;
    GameManager* m = tw->CreateObject("Settings").AddComponent<GameManager>();
    SceneObject& quit = tw->CreateObject("Quit");
    SceneObject& rate = tw->CreateObject("Rate");
    UIRect* r = rate.AddComponent<UIRect>();
    // An x other than 0 makes the move to the middle visible: -125 becomes 0 only where quitting
    // is impossible, and y keeps its 296 either way.
    r->anchoredPosition = {-125, 296};
    m->QuitButton = &quit;
    m->RateButton = &rate;
    m->Initialize();
    EXPECT_EQ(quit.activeSelf(), canQuit);
    EXPECT_EQ(r->anchoredPosition.x, canQuit ? -125 : 0);
    EXPECT_EQ(r->anchoredPosition.y, 296);
  }
}

TEST_F(GameManagerTest, TemplatesReachItsFieldsAndControls) {
  RegisterGameTypes();
  const ComponentType* type = TypeRegistry::Global().Find("GameManager");
  ASSERT_NE(type, nullptr);
  // Templates bind by these strings, so a member renamed without its registered name staying the
  // same would break scenes and not the build.
  for (const char* f : {"SoundToggle", "VibrateToggle", "RateURL", "QuitButton", "RateButton"})
    EXPECT_NE(type->FindField(f), nullptr) << f;
  for (const char* m : {"ToggleSound", "ToggleVibrate", "Rate", "Quit", "Initialize"})
    EXPECT_NE(type->FindMethod(m), nullptr) << m;

  // Goes through the registered entries as a template's control would, which shows they reach the
  // real methods: sound starts on and ends off.
  type->FindMethod("Initialize")->call(*gm, {});
  type->FindMethod("ToggleSound")->call(*gm, {});
  EXPECT_FALSE(GameData::Main->UseSound);
}

TEST_F(GameManagerTest, SaveNoticeShowsWhileProgressCannotBeSaved) {
  SceneObject& notice = w->CreateObject("SaveNotice");
  notice.SetActive(false);
  gm->SaveNotice = &notice;
  gm->Initialize();
  // The notice follows the store's state frame by frame, so every change below needs a step before
  // it can be seen.
  w.Step();
  EXPECT_FALSE(notice.activeSelf());
  w.store.failWrites = "disk full";
  gm->ToggleSound();
  w.Step();
  EXPECT_TRUE(notice.activeSelf());
  w.store.failWrites.reset();
  // The next write that succeeds is what clears the warning.
  gm->ToggleSound();
  w.Step();
  EXPECT_FALSE(notice.activeSelf());
}

}  // namespace
}  // namespace hue
