// The game's first frame as a player sees it: the puzzle of the first level over the
// road, its pieces in the lower half in their own colours.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "testing/Near.h"

namespace hue::test {
namespace {

namespace fs = std::filesystem;

Json ReadJson(const std::string& rel) {
  std::ifstream in(std::string(HUE_SOURCE_DIR) + "/assets/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return Json::parse(ss.str());
}

// The first component of `type` anywhere in a template tree.
const Json* FindComponent(const Json& node, const std::string& type) {
  if (auto it = node.find("components"); it != node.end())
    for (const Json& c : *it)
      if (c["type"] == type) return &c;
  if (auto it = node.find("children"); it != node.end())
    for (const Json& child : *it)
      if (const Json* c = FindComponent(child, type)) return c;
  return nullptr;
}

// Shading scales a colour and the emission lifts it a little.
bool PieceHue(Color p, Color c) { return SameHue(p, c, 0.12f, 0.3f); }

TEST(GameFrame, ShowsThePuzzlePiecesInTheirColoursInTheLowerHalf) {
  const Json scene = ReadJson("scenes/game.json");
  const Json* combiner = FindComponent(scene, "SprayCombiner");
  const Json* level = FindComponent(scene, "LevelManager");
  ASSERT_TRUE(combiner && level);
  std::string first = (*level)["StaticLevels"][0];
  const Json firstLevel = ReadJson(first + ".json");
  const Json* info = FindComponent(firstLevel, "LevelInfo");
  ASSERT_TRUE(info);
  std::vector<Color> wanted;
  for (const Json& slot : (*info)["Slots"]) {
    const Json& c = (*combiner)[slot["Type"].get<std::string>() + "Color"];
    wanted.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1});
  }
  ASSERT_FALSE(wanted.empty());

  fs::path dir = fs::temp_directory_path() / ("hue_game_frame_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path png = dir / "game.png";
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" HUE_GAME_EXE "' --screenshot '" +
                    png.string() + "' --frames 60 --width 540 --height 960 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out;

  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(data);
  ASSERT_EQ(w, 540);
  ASSERT_EQ(h, 960);
  auto at = [&](int x, int y) {  // y from the bottom
    const unsigned char* px = data + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
    return Color{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  };
  // The lower two fifths, where only the road lies behind the puzzle: the sky and the
  // sea higher up share a hue with the blue piece.
  std::vector<int> lower(wanted.size(), 0);
  for (int y = 0; y < h * 2 / 5; ++y)
    for (int x = 0; x < w; ++x)
      for (size_t k = 0; k < wanted.size(); ++k)
        if (PieceHue(at(x, y), wanted[k])) ++lower[k];
  stbi_image_free(data);
  fs::remove_all(dir);
  // A piece is about 88 pixels square at this size: 1500 pixels is most of its coloured top.
  for (size_t k = 0; k < wanted.size(); ++k) EXPECT_GT(lower[k], 1500) << "piece " << k << " is not shown";
}

}  // namespace
}  // namespace hue::test
