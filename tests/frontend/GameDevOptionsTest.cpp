// The window's development options: the level and the level template it starts on, on a
// record kept in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace hue::test {
namespace {

namespace fs = std::filesystem;

int RunGame(const std::string& args, std::string& output) {
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" HUE_GAME_EXE "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  output.clear();
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
