/*
 * Runs a SuspendState through scripted sequences of window events and frame starts and checks what
 * each frame is told to do. E and F build the steps; the table test passes event steps to Feed,
 * and for frame steps calls NextFrame and then reads suspended and resumed. A fresh SuspendState
 * per case keeps scripts independent, so only the order of steps within one matters.
 */
#include "frontend/gl/SuspendState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hue::test {
namespace {

using Ev = SuspendState::Event;
using Fr = SuspendState::Frame;

// A script of steps: an event fed, or a frame started (with what it must be).
struct Step {
  // Selects which fields count: an event step uses only event, a frame step only frame and
  // resumed. F still has to fill event, and its FocusLost there is never fed.
  bool isFrame;
  Ev event;
  Fr frame;
  bool resumed;
};
Step E(Ev e) { return {false, e, Fr::Play, false}; }
Step F(Fr f, bool resumed = false) { return {true, Ev::FocusLost, f, resumed}; }

TEST(SuspendState, OneSuspendForEveryCauseResumingWhenAllHaveGone) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"plays until told otherwise", {F(Fr::Play), F(Fr::Play)}},
      {"focus lost: overlay once, then nothing, then back",
       {F(Fr::Play), E(Ev::FocusLost), F(Fr::Overlay), F(Fr::Idle), F(Fr::Idle), E(Ev::FocusGained), F(Fr::Play, true),
        F(Fr::Play)}},
      {"minimised and restored", {E(Ev::Minimised), F(Fr::Overlay), F(Fr::Idle), E(Ev::Restored), F(Fr::Play, true)}},
      {"background and foreground",
       {E(Ev::WillEnterBackground), F(Fr::Overlay), E(Ev::DidEnterForeground), F(Fr::Play, true)}},
      {"minimising also takes the focus: restoring alone is not enough",
       {E(Ev::FocusLost), E(Ev::Minimised), F(Fr::Overlay), E(Ev::Restored), F(Fr::Idle), E(Ev::FocusGained),
        F(Fr::Play, true)}},
      {"focus back means on screen, whatever the restore event did",
       {E(Ev::Minimised), E(Ev::FocusLost), F(Fr::Overlay), E(Ev::FocusGained), F(Fr::Play, true)}},
      {"the background outlasts the focus",
       {E(Ev::WillEnterBackground), E(Ev::FocusLost), F(Fr::Overlay), E(Ev::FocusGained), F(Fr::Idle),
        E(Ev::DidEnterForeground), F(Fr::Play, true)}},
      {"a suspension between two frames still counts as time away",
       {F(Fr::Play), E(Ev::FocusLost), E(Ev::FocusGained), F(Fr::Play, true), F(Fr::Play)}},
      {"a second suspension shows the overlay again",
       {E(Ev::FocusLost), F(Fr::Overlay), E(Ev::FocusGained), F(Fr::Play, true), E(Ev::Minimised), F(Fr::Overlay),
        F(Fr::Idle)}},
      {"repeats change nothing",
       {E(Ev::FocusGained), E(Ev::Restored), E(Ev::DidEnterForeground), F(Fr::Play), E(Ev::FocusLost), E(Ev::FocusLost),
        F(Fr::Overlay), F(Fr::Idle)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SuspendState s;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& st = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (!st.isFrame) {
        s.Feed(st.event);
        continue;
      }
      Fr f = s.NextFrame();
      EXPECT_EQ(f, st.frame);
      EXPECT_EQ(s.suspended(), f != Fr::Play);
      // Read after NextFrame, since the flag belongs to the frame just started: in the focus case
      // the first Play after FocusGained expects true and the Play after it false.
      EXPECT_EQ(s.resumed(), st.resumed);
    }
  }
}

// Feed reports a flip of the suspended state as a whole, not of one cause. Minimised on top of
// FocusLost therefore returns false, while the single FocusGained returns true because it leaves
// no cause behind.
TEST(SuspendState, FeedSaysWhenTheStateChanged) {
  SuspendState s;
  EXPECT_FALSE(s.Feed(Ev::FocusGained));
  EXPECT_TRUE(s.Feed(Ev::FocusLost));
  EXPECT_FALSE(s.Feed(Ev::Minimised));   // already suspended
  EXPECT_TRUE(s.Feed(Ev::FocusGained));  // clears both
  EXPECT_FALSE(s.suspended());
}

}  // namespace
}  // namespace hue::test
