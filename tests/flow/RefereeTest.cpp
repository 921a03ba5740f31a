/*
 * Holds the level controller to its part as referee of a run. The first Decide settles the level
 * and returns true; later calls return false and leave the outcome as it was, until Restart builds
 * the level again. A loss is noted in Outcome at once, a win only when CastleTaken follows.
 */
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "flow/LevelManager.h"
#include "state/Referee.h"

namespace hue {

namespace {

using Result = LevelOutcome::Result;
using Cause = LevelOutcome::Cause;

class RefereeTest : public test::LevelFixture {};

TEST_F(RefereeTest, TheControllerIsTheRefereeAndItsFirstDecisionStands) {
  Build();
  ASSERT_EQ(Referee::Current.get(), static_cast<Referee*>(lm));
  lm->StartGame();
  EXPECT_TRUE(lm->RunMayStart());
  EXPECT_FALSE(lm->Decided());

  EXPECT_TRUE(lm->Decide(Result::Lost, Cause::Drowned));
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_FALSE(lm->RunMayStart()) << "a decided level takes no press";
  EXPECT_STREQ(lm->Outcome.ResultName(), "lost");
  EXPECT_STREQ(lm->Outcome.CauseName(), "drowned");
  EXPECT_TRUE(lm->gameOverShowing());

  // Later reports change nothing: no win over a loss, no second cause.
  EXPECT_FALSE(lm->Decide(Result::Won));
  // Even the same result is refused when it brings another cause, so the first cause stays.
  EXPECT_FALSE(lm->Decide(Result::Lost, Cause::NoCrowd));
  EXPECT_STREQ(lm->Outcome.ResultName(), "lost");
  EXPECT_STREQ(lm->Outcome.CauseName(), "drowned");
  EXPECT_FALSE(lm->winShowing());

  // The next build reopens the level.
  lm->Restart(false);
  // Restart alone is not the whole path to a run: the game is started again before a press is
  // expected to count.
  lm->StartGame();
  EXPECT_TRUE(lm->RunMayStart());
  EXPECT_TRUE(lm->Decide(Result::Won));
  EXPECT_EQ(lm->Outcome.ResultName(), nullptr) << "a won war is noted as won when the castle is taken";
  lm->CastleTaken();
  EXPECT_STREQ(lm->Outcome.ResultName(), "won");
}

}  // namespace

}  // namespace hue
