// The game executable itself, run with no display as a player's CI would run it.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "RunGame.h"
#include "platform/base/Math.h"
#include "testing/Near.h"

namespace hue::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Png {
 public:
  explicit Png(const fs::path& p) { data_ = stbi_load(p.string().c_str(), &w, &h, &n, 4); }
  ~Png() { stbi_image_free(data_); }
  bool ok() const { return data_ != nullptr; }
  // y counted from the bottom, like screen points.
  Color At(int x, int y) const {
    const unsigned char* px = data_ + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
  }
  int w = 0, h = 0, n = 0;

 private:
  unsigned char* data_ = nullptr;
};

fs::path TempFile(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("hue_frontend_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

TEST(GameExecutable, WritesTheDemoFrameWithNoDisplay) {
  const fs::path a = TempFile("demo_a.png"), b = TempFile("demo_b.png");
  std::string out;
  ASSERT_EQ(RunGame("--screenshot '" + a.string() + "' --scene scenes/demo --frames 30 --width 270 --height 480", out),
            0)
      << out;
  ASSERT_EQ(RunGame("--screenshot '" + b.string() + "' --scene scenes/demo --frames 30 --width 270 --height 480", out),
            0)
      << out;
  EXPECT_EQ(ReadAll(a), ReadAll(b)) << "the same command must give the same picture";

  Png png(a);
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png.w, 270);
  ASSERT_EQ(png.h, 480);
  // Sky at the top corners (rows are in file order: the sky must come out on top).
  const Color sky{0.53f, 0.75f, 0.93f};
  for (Color c : {png.At(2, png.h - 3), png.At(png.w - 3, png.h - 3)}) EXPECT_TRUE(Near(c, sky, 0.02f)) << Str(c);
  // The lit road below the middle: a light grey, nothing like the sky.
  Color road = png.At(png.w / 2, png.h / 5);
  EXPECT_GT(road.r, 0.55f);
  EXPECT_NEAR(road.r, road.g, 0.05f);
  EXPECT_GT(std::fabs(road.b - sky.b) + std::fabs(road.r - sky.r), 0.15f);
  EXPECT_EQ(png.At(0, 0).a, 1.0f);
  fs::remove_all(a.parent_path());
}

TEST(GameExecutable, AScriptedClickOnTheButtonChangesTheLabelAndNothingElse) {
  const fs::path plain = TempFile("plain.png"), clicked = TempFile("clicked.png"), script = TempFile("click.json");
  // The button sits centred 160 units up from the bottom, 560 x 180 units on a 1080-wide
  // canvas: at 540 x 960 its middle is (270, 125).
  std::ofstream(script) << R"({"events": [{"frame": 4, "pointer": "down", "x": 270, "y": 125},
                                           {"frame": 5, "pointer": "up"}]})";
  const std::string args = " --scene scenes/demo --frames 10 --width 540 --height 960";
  std::string out;
  ASSERT_EQ(RunGame("--screenshot '" + plain.string() + "'" + args, out), 0) << out;
  ASSERT_EQ(RunGame("--screenshot '" + clicked.string() + "' --input '" + script.string() + "'" + args, out), 0) << out;
  Png a(plain), b(clicked);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_EQ(a.w, b.w);
  ASSERT_EQ(a.h, b.h);
  // The label fills the panel at the top: 880 x 200 units, 60 below the top edge.
  const int x0 = 50, x1 = 490, y0 = 830, y1 = 930;
  int inside = 0, outside = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      Color p = a.At(x, y), q = b.At(x, y);
      if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
      (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
    }
  EXPECT_GT(inside, 200) << "the label's new text must show";
  EXPECT_EQ(outside, 0) << "a click changes the label only";
  fs::remove_all(plain.parent_path());
}

TEST(GameExecutable, ABrokenInputScriptIsNamed) {
  const fs::path script = TempFile("broken.json");
  std::ofstream(script) << R"({"events": [{"frame": "soon"}]})";
  std::string out;
  EXPECT_EQ(RunGame("--screenshot x.png --input '" + script.string() + "'", out), 1);
  EXPECT_NE(out.find(script.string()), std::string::npos) << out;
  fs::remove_all(script.parent_path());
}

TEST(GameExecutable, WithNoDisplayPointsToTheHeadlessRunner) {
  std::string out;
  int code = RunGame("", out);
  EXPECT_NE(code, 0);
  EXPECT_NE(out.find("hue_headless"), std::string::npos) << out;
}

TEST(GameExecutable, BadScreenshotPathFailsLoudly) {
  std::string out;
  EXPECT_NE(RunGame("--screenshot /nonexistent-dir/x.png --frames 1 --width 64 --height 64", out), 0);
  EXPECT_NE(out.find("/nonexistent-dir/x.png"), std::string::npos) << out;
  // Outputs that would block for ever, or swallow the picture, are refused before anything plays.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hue-out-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "pipe.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& args : {"--screenshot " + fifo, std::string("--screenshot /dev/full"),
                                  "--screenshot " + (dir / "x.png").string() + " --record " + fifo}) {
    EXPECT_NE(RunGame(args + " --frames 1 --width 64 --height 64", out), 0) << args;
    EXPECT_NE(out.find("not a regular file"), std::string::npos) << args << ": " << out;
  }
  // A disk that fills (a file size limit, its signal ignored) is an error, never a cut picture.
  const std::string shot = (dir / "shot.png").string();
  EXPECT_NE(
      RunGame("--screenshot '" + shot + "' --frames 1 --width 256 --height 256", out, "trap '' XFSZ; ulimit -f 1;"), 0);
  EXPECT_EQ(out.find("wrote"), std::string::npos) << out;
  EXPECT_NE(out.find("screenshot failed: cannot write"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(shot));
  // The same for a recorded session: a small picture fits, 200 frames of recording do not.
  const std::string rec = (dir / "rec.json").string();
  EXPECT_EQ(RunGame("--screenshot '" + shot + "' --record '" + rec + "' --frames 200 --width 16 --height 16", out,
                    "trap '' XFSZ; ulimit -f 1;"),
            1);
  EXPECT_NE(out.find("cannot write the recording: cannot write " + rec), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(rec));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hue::test
