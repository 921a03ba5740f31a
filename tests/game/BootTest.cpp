#include "game/Boot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/GameReport.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppServices.h"
#include "platform/services/KeyValueStore.h"
#include "state/GameData.h"

namespace hue {
namespace {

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
  EXPECT_EQ(game.scene().name(), file.string().substr(0, file.string().size() - 5));
  EXPECT_NE(game.world().Find("Child"), nullptr);
  EXPECT_EQ(game.world().screen.width, 300);
  EXPECT_EQ(game.world().screen.height, 200);

  GameBoot missing;
  o.scene = "scenes/demo";
  o.input = (std::filesystem::temp_directory_path() / "hue-boot-no-such-input.json").string();
  Status refused = missing.Load(o, s.all());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("cannot read input script"), std::string::npos) << refused.error().message;
}

}  // namespace
}  // namespace hue
