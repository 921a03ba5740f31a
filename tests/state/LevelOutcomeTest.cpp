#include "state/LevelOutcome.h"

#include <gtest/gtest.h>

#include <string>

namespace hue {
namespace {

TEST(LevelOutcomeTest, TheFirstDecisionOfALevelStands) {
  LevelOutcome o;
  EXPECT_EQ(o.ResultName(), nullptr);
  EXPECT_EQ(o.CauseName(), nullptr);

  // The drowning names its cause, then the loss sequence notes the loss again without one.
  o.Lose(LevelOutcome::Cause::Drowned);
  o.Lose(LevelOutcome::Cause::None);
  o.Win();
  EXPECT_EQ(std::string(o.ResultName()), "lost");
  EXPECT_EQ(std::string(o.CauseName()), "drowned");

  o.Clear();
  o.Win();
  o.Lose(LevelOutcome::Cause::CrowdDefeated);
  EXPECT_EQ(std::string(o.ResultName()), "won");
  EXPECT_EQ(o.CauseName(), nullptr);
}

}  // namespace
}  // namespace hue
