// The window's development options: the level and the level template it starts on, on a
// record kept in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunGame.h"

namespace hue::test {
namespace {

namespace fs = std::filesystem;

TEST(GameDevOptions, LevelAndTemplateOpenTheirLevelAndTouchNoSavedRecord) {
  const fs::path dir = fs::temp_directory_path() / ("hue_dev_window_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path save = dir / "save", shot = dir / "shot.png";
  std::string out;
  EXPECT_EQ(RunGame("--screenshot '" + shot.string() + "' --frames 2 --width 90 --height 160 --level 3 --template " +
                        "levels/Repeat1 --save-dir '" + save.string() + "'",
                    out),
            0)
      << out;
  EXPECT_TRUE(fs::exists(shot)) << out;
  // Played for real (no screenshot, no display): the window cannot open, and no record was made.
  EXPECT_EQ(RunGame("--level 2 --save-dir '" + save.string() + "'", out), 2) << out;
  EXPECT_FALSE(fs::exists(save)) << "a development run keeps its record in memory";

  EXPECT_EQ(RunGame("--screenshot '" + shot.string() + "' --template levels/NoSuchLevel", out), 1);
  EXPECT_NE(out.find("NoSuchLevel"), std::string::npos) << out;
  EXPECT_NE(RunGame("--level 0", out), 0) << "level numbers start at 1";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hue::test
