/*
 * Checks the lookup between layer names and indexes and the set of known tags, first with the
 * built-in names and then with added ones. The static calls share one table, so the built-in
 * checks have to come before the first Define.
 */
#include "platform/core/Layers.h"

#include <gtest/gtest.h>

namespace hue {
namespace {

TEST(LayersTest, ThePlatformKnowsOnlyItsOwnNamesUntilAGameDefinesMore) {
  for (auto [name, index] : {std::pair<const char*, int>{"Default", 0},
                             {"TransparentFX", 1},
                             {"Ignore Raycast", 2},
                             {"Water", 4},
                             {"UI", 5}}) {
    EXPECT_EQ(Layers::IndexOf(name), index) << name;
    EXPECT_EQ(Layers::NameOf(index), name);
  }
  for (const char* tag : {"Untagged", "MainCamera", "Player", "Respawn", "Finish", "EditorOnly"})
    EXPECT_TRUE(Tags::IsKnown(tag)) << tag;
  EXPECT_FALSE(Layers::IndexOf("Lava"));
  // One unknown name voids the whole mask rather than just leaving its bit out.
  EXPECT_FALSE(Layers::MaskOf({"Default", "Lava"}));
  EXPECT_FALSE(Tags::IsKnown("Boss"));

  Layers::Define(20, "Lava");
  Layers::Define(20, "Lava");  // a second start-up names it again
  Tags::Define("Boss");
  Tags::Define("Boss");
  EXPECT_EQ(Layers::IndexOf("Lava"), 20);
  EXPECT_EQ(Layers::NameOf(20), "Lava");
  EXPECT_EQ(Layers::MaskOf({"Default", "Lava"}), Layers::Bit(0) | Layers::Bit(20));
  EXPECT_TRUE(Tags::IsKnown("Boss"));
  // An unnamed layer such as 3 reads as "", yet "" must not look up to it.
  EXPECT_FALSE(Layers::IndexOf(""));
  EXPECT_EQ(Layers::NameOf(3), "");
  EXPECT_EQ(Layers::NameOf(32), "");

  EXPECT_DEBUG_DEATH(Layers::Define(20, "Magma"), "one name");
  EXPECT_DEBUG_DEATH(Layers::Define(21, "Lava"), "one index");
}

}  // namespace
}  // namespace hue
