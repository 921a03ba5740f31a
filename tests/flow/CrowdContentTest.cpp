/*
 * Parses small level and scene templates from JSON text and runs the crowd content checks on them,
 * expecting a refusal with a helpful message or a pass. Component types are registered in the
 * fixture's constructor, before a template is parsed. The refused cases are a fight neither side
 * can end, a cage with no figure in it and a scene without an object tagged AllyParent.
 */
#include "flow/CrowdContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/Template.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

class CrowdContentTest : public ::testing::Test {
 protected:
  CrowdContentTest() { RegisterGameTypes(); }
  // The name given here turns up in the error text: "levels/Fight" is reported as
  // "levels/Fight.json".
  std::shared_ptr<Template> Parse(const std::string& name, const std::string& text) {
    auto t = std::make_shared<Template>(name);
    EXPECT_TRUE(Ok(t->Parse(text, lib)));
    return t;
  }
  // The stamina is written to the AttackDamage field. std::to_string gives plain decimals, such as
  // 2.000000 for 2, which JSON accepts as a number.
  std::string Figure(const char* name, const char* type, float stamina) {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Ally", "Type": ")" + type +
           R"(", "AttackDamage": )" + std::to_string(stamina) + "}]}";
  }
  AssetLibrary lib;
};

TEST_F(CrowdContentTest, AFightThatCanNeverEndIsRefusedNamingFileObjectAndField) {
  struct Case {
    float friendStamina, enemyStamina;
    bool refused;
  };
  // A fight is refused when neither side has stamina above zero; one positive side is enough, as 0
  // against 2 and 2 against 0 show. The -1 case keeps a negative value from passing as merely
  // non-zero.
  for (Case c : {Case{0, 0, true}, Case{-1, 0, true}, Case{0, 2, false}, Case{2, 0, false}, Case{2, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.friendStamina) + " vs " + std::to_string(c.enemyStamina));
    auto level =
        Parse("levels/Fight", R"({"name": "Fight", "children": [)" + Figure("Grey", "Normal", c.friendStamina) + ", " +
                                  Figure("Guard", "Enemy", c.enemyStamina) + "]}");
    Status checked = CheckCrowdLevel(*level);
    EXPECT_EQ(!checked, c.refused);
    if (c.refused) {
      const std::string err = checked.error().message;
      EXPECT_NE(err.find("levels/Fight.json"), std::string::npos) << err;
      // The message points at the enemy figure by its path from the template's root.
      EXPECT_NE(err.find("Fight/Guard"), std::string::npos) << err;
      EXPECT_NE(err.find("Ally.AttackDamage"), std::string::npos) << err;
    }
  }
}

TEST_F(CrowdContentTest, ACageWithoutAFigureIsRefused) {
  // Left open on purpose: the cage's children array and object are closed by the text appended
  // below, so a figure can be added inside the cage.
  const std::string cage = R"({"name": "Cage", "children": [{"name": "Trigger", "components": [{"type": "Jail"}]})";
  auto empty = Parse("levels/Empty", R"({"name": "Empty", "children": [)" + cage + "]}]}");
  std::string err = ErrorOf(CheckCrowdLevel(*empty));
  EXPECT_NE(err.find("Empty/Cage/Trigger: Jail"), std::string::npos) << err;
  // The same cage with a figure beside the trigger, both children of Cage; the closing "]}]}" ends
  // the cage first and then the level.
  auto full =
      Parse("levels/Full", R"({"name": "Full", "children": [)" + cage + ", " + Figure("Guy", "Rainbow", 3) + "]}]}");
  EXPECT_TRUE(Ok(CheckCrowdLevel(*full)));
}

TEST_F(CrowdContentTest, AGameSceneNeedsWhereFreedFiguresGo) {
  auto bare = Parse("scenes/Bare",
                    R"({"name": "Bare", "children": [{"name": "Level", "components": [{"type": "LevelManager"}]}]})");
  EXPECT_NE(ErrorOf(CheckCrowdScene(*bare)).find("AllyParent"), std::string::npos);
  // The tag is what satisfies the check; the object itself is named Crowd.
  auto ok = Parse("scenes/Ok", R"({"name": "Ok", "children": [{"name": "Crowd", "tag": "AllyParent"},
      {"name": "Level", "components": [{"type": "LevelManager"}]}]})");
  EXPECT_TRUE(Ok(CheckCrowdScene(*ok)));
}

}  // namespace
}  // namespace hue::test
