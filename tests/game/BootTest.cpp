/*
 * Checks how a game is brought up in two steps, Load and then Start, and how the services it runs
 * on are picked. The boot tests hand GameBoot in-memory services and look at its world afterwards:
 * the same service objects, the saved level, the scene's name and objects, the screen size. The
 * last test builds GameServices from run options and compares store, app services and haptics with
 * a table of expected choices.
 */
#include "game/Boot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/GameReport.h"
#include "game/GameServices.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/Haptics.h"
#include "platform/services/KeyValueStore.h"
#include "state/GameData.h"

namespace hue {
namespace {

// Owns the services while all() hands out bare pointers to them, so it has to outlive the GameBoot
// that uses them. Each test declares it before the game, which is therefore destroyed first.
struct Services {
  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingAppServices app;
  BootServices all() { return {&store, &analytics, &app}; }
};

TEST(BootTest, TheGameStartsFromTheRecordItsFrontEndLoadedFirst) {
  // A browser front end fills its store from the device before the scene starts.
  Services s;
  GameData saved(false);
  saved.LevelIdx = 3;
  ASSERT_TRUE(s.store.SetString("GameData", saved.ToJson()));

  GameBoot game;
  Status loaded = game.Load({}, s.all());
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(&game.world().store(), &s.store);
  EXPECT_EQ(&game.world().analytics(), &s.analytics);
  EXPECT_EQ(&game.world().app(), &s.app);
  EXPECT_EQ(GameData::Main.get(), nullptr) << "nothing of the scene exists before Start";
  Status started = game.Start();
  ASSERT_TRUE(started) << started.error().message;
  ASSERT_NE(GameData::Main.get(), nullptr);
  EXPECT_EQ(GameData::Main->LevelIdx, 3);
  EXPECT_EQ(GameReport::Collect(game.world())["level"], 3);
}

TEST(BootTest, ASceneFileBootsLikeANamedScene) {
  auto file = std::filesystem::temp_directory_path() / "hue-boot-scene.json";
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before Load reads it.
  std::ofstream(file) << R"({"name": "Root", "children": [{"name": "Child"}]})";
  Services s;
  BootOptions o;
  o.scene = file.string();
  o.width = 300;
  o.height = 200;
  GameBoot game;
  Status loaded = game.Load(o, s.all());
  ASSERT_TRUE(loaded) << loaded.error().message;
  Status started = game.Start();
  ASSERT_TRUE(started) << started.error().message;
  std::filesystem::remove(file);
  // The scene is named after the path it was given, less the five characters of ".json":
  // "/tmp/a.json" would give "/tmp/a".
  EXPECT_EQ(game.scene().name(), file.string().substr(0, file.string().size() - 5));
  EXPECT_NE(game.world().Find("Child"), nullptr);
  EXPECT_EQ(game.world().screen.width, 300);
  EXPECT_EQ(game.world().screen.height, 200);

  GameBoot missing;
  // A named scene this time, so that the input script is what fails. The error already comes from
  // Load, before Start is ever called.
  o.scene = "scenes/demo";
  o.input = (std::filesystem::temp_directory_path() / "hue-boot-no-such-input.json").string();
  Status refused = missing.Load(o, s.all());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("cannot read input script"), std::string::npos) << refused.error().message;
}

TEST(BootTest, ServicesKeepTheRecordWhereTheRunAsks) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "hue-boot-services";
  fs::remove_all(dir);
  struct Case {
    const char* what;
    bool capture;
    int level;
    bool opens;  // the program gives an opener for addresses
    // Expected results, which follow from the columns above: inMemory for a capture or a level
    // above 0, noted for a capture or when no opener is given, buzzes for anything but a capture.
    bool inMemory, noted, buzzes;
  };
  const Case cases[] = {
      {"the player's run", false, 0, true, false, false, true},
      {"the headless runner", false, 0, false, false, true, true},
      {"a development run", false, 4, true, true, false, true},
      {"a capture", true, 0, true, true, true, false},
      {"a capture at a level", true, 4, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServicesOptions o;
    o.saveDir = dir.string();
    o.dev.level = c.level;
    o.capture = c.capture;
    auto device = std::make_unique<RecordingHaptics>();
    // Bare pointers are kept because ownership moves into Make; afterwards they serve only for
    // comparing identity and are not dereferenced.
    Haptics* given = device.get();
    std::unique_ptr<AppServices> opener;
    if (c.opens) opener = std::make_unique<SystemAppServices>();
    AppServices* openerGiven = opener.get();
    GameServices s = GameServices::Make(o, std::move(device), std::move(opener));
    ASSERT_TRUE(s.store && s.analytics && s.app);
    EXPECT_EQ(s.inMemory, c.inMemory);
    EXPECT_EQ(dynamic_cast<MemoryStore*>(s.store.get()) != nullptr, c.inMemory);
    EXPECT_EQ(s.saveDir.empty(), c.inMemory);
    EXPECT_EQ(s.notedApp != nullptr, c.noted);
    // The app is the given opener exactly when no noting one stands in. For the headless runner
    // openerGiven is null and s.app is not, so both sides are false.
    EXPECT_EQ(s.notedApp == nullptr, s.app.get() == openerGiven);
    EXPECT_EQ(s.haptics.get() == given, c.buzzes);
    if (!c.buzzes) {
      EXPECT_NE(dynamic_cast<NoHaptics*>(s.haptics.get()), nullptr);
    }
    // A run at a level starts from a record there; a plain capture from none at all.
    std::optional<std::string> record = s.store->GetString(GameData::kKey);
    if (c.level > 0) {
      ASSERT_TRUE(record);
      EXPECT_EQ(GameData::FromJson(*record).LevelIdx, c.level);
    } else if (c.inMemory) {
      EXPECT_FALSE(record);
    }
    BootServices boot = s.boot();
    EXPECT_EQ(boot.store, s.store.get());
    EXPECT_EQ(boot.analytics, s.analytics.get());
    RecordingAnalytics counting;
    EXPECT_EQ(s.boot(&counting).analytics, &counting);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hue
