/*
 * Checks how pointer and key events fed between frames become the state that game code reads
 * during one frame. The tests feed an Input by hand or through an InputScript parsed from JSON,
 * call BeginFrame to turn what has arrived into that frame's state, and compare it with the
 * expected flags and position. Events have to be fed before the BeginFrame that is to show them.
 * The last test goes the same way through a TestWorld, where a Step stands in for the direct
 * BeginFrame call.
 */
#include "platform/services/Input.h"

#include <gtest/gtest.h>

#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// Expected pointer flags for one frame. They do not exclude each other: a tap that starts and ends
// between two frames sets all three.
struct Flags {
  bool down, held, up;
};

void ExpectPointer(const Input& in, Flags f, Vec2 pos, const char* where) {
  // Adds the step's label to the failures below, which would otherwise all point at the same few
  // lines of this helper.
  SCOPED_TRACE(where);
  EXPECT_EQ(in.PointerDown(), f.down);
  EXPECT_EQ(in.PointerHeld(), f.held);
  EXPECT_EQ(in.PointerUp(), f.up);
  EXPECT_EQ(in.current().pointerPosition, pos);
}

TEST(Input, QuickTapShowsPressHoldAndReleaseInOneFrame) {
  Input in;
  in.PressPointer({10, 20});
  in.ReleasePointer({12, 21});
  in.BeginFrame(0);
  // The frame ends at the release's {12, 21}, the latest report, and not at the press's {10, 20}.
  ExpectPointer(in, {true, true, true}, {12, 21}, "tap frame");
  in.BeginFrame(1);
  // With no new event the flags clear, but the position stays where the pointer was last reported.
  ExpectPointer(in, {false, false, false}, {12, 21}, "after the tap");
}

TEST(Input, HoldCarriesAcrossFramesWithThePosition) {
  Input in;
  in.PressPointer({100, 50});
  in.BeginFrame(0);
  ExpectPointer(in, {true, true, false}, {100, 50}, "press");
  in.BeginFrame(1);
  ExpectPointer(in, {false, true, false}, {100, 50}, "held, no event");
  in.MovePointer({140, 60});
  in.PressPointer({141, 60});  // a second report of the same press is no new press
  // The move and the repeated press both land in frame 2. The later report wins, so x is 141 and
  // not 140, and down stays false.
  in.BeginFrame(2);
  ExpectPointer(in, {false, true, false}, {141, 60}, "dragged");
  in.ReleasePointer({150, 70});
  in.BeginFrame(3);
  // Held is still true on the frame of the release and drops on the one after it.
  ExpectPointer(in, {false, true, true}, {150, 70}, "release");
  in.BeginFrame(4);
  ExpectPointer(in, {false, false, false}, {150, 70}, "after");
  in.ReleasePointer({1, 1});  // a release with nothing down is no release
  in.BeginFrame(5);
  // The stray release raises no flag, yet its position is taken over.
  ExpectPointer(in, {false, false, false}, {1, 1}, "stray release");
}

TEST(Input, PressAfterReleaseInOneFrameGetsTheNextFrame) {
  // Lift and touch again between two frames: the release shows first, then the new
  // press on its own frame, so code reading press, hold, release in that order ends
  // up holding.
  Input in;
  in.PressPointer({10, 10});
  in.BeginFrame(0);
  in.ReleasePointer({20, 20});
  in.PressPointer({30, 30});
  in.BeginFrame(1);
  // Frame 1 stops at the release. The press behind it waits with its own position, so {30, 30}
  // must not show up here yet.
  ExpectPointer(in, {false, true, true}, {20, 20}, "release of the first touch");
  in.BeginFrame(2);
  ExpectPointer(in, {true, true, false}, {30, 30}, "the new press");
  in.BeginFrame(3);
  ExpectPointer(in, {false, true, false}, {30, 30}, "still held");

  // Two whole taps between frames: one tap per frame.
  in.ReleasePointer({30, 30});
  // Spends the release on a frame of its own, so that the two taps below start with the pointer
  // up.
  in.BeginFrame(4);
  in.PressPointer({1, 1});
  in.ReleasePointer({1, 1});
  in.PressPointer({2, 2});
  in.MovePointer({3, 3});
  in.ReleasePointer({4, 4});
  // Five events are waiting and the split comes at the second press: frame 5 takes the tap at {1,
  // 1}, and frame 6 takes the press at {2, 2}, the move and the release, ending at {4, 4}.
  in.BeginFrame(5);
  ExpectPointer(in, {true, true, true}, {1, 1}, "first tap");
  in.BeginFrame(6);
  ExpectPointer(in, {true, true, true}, {4, 4}, "second tap");
  in.BeginFrame(7);
  ExpectPointer(in, {false, false, false}, {4, 4}, "after both");
}

TEST(Input, KeysLastOneFrame) {
  Input in;
  in.PressKey(Key::Space);
  in.BeginFrame(0);
  EXPECT_TRUE(in.KeyDown(Key::Space));
  EXPECT_FALSE(in.KeyDown(Key::C));
  // Nothing releases the key; starting the next frame is enough to clear it.
  in.BeginFrame(1);
  EXPECT_FALSE(in.KeyDown(Key::Space));
}

TEST(InputScript, ParseErrorsNameTheEventAndTheFault) {
  // The message is a fragment that the error has to contain, so the wording around it may change.
  // For a faulty event it starts with the event's index, counted from 0.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "needs an \"events\" list"},
      {R"({"events": {}})", "needs an \"events\" list"},
      {R"({"events": [{"frame": 0, "key": "C"}, 7]})", "events[1]: needs a \"frame\""},
      {R"({"events": [{"pointer": "down", "x": 1, "y": 1}]})", "events[0]: needs a \"frame\""},
      {R"({"events": [{"frame": -1, "key": "C"}]})", "events[0]: needs a \"frame\" number of 0 or more"},
      {R"({"events": [{"frame": 1.5, "key": "C"}]})", "events[0]: needs a \"frame\""},
      {R"({"events": [{"frame": 0, "key": "C"}, {"frame": 1, "key": "Q"}]})", "events[1]: \"key\" must be"},
      {R"({"events": [{"frame": 0, "pointer": "tap", "x": 1, "y": 1}]})", "events[0]: \"pointer\" must be"},
      {R"({"events": [{"frame": 0, "pointer": 3, "x": 1, "y": 1}]})", "events[0]: \"pointer\" must be"},
      {R"({"events": [{"frame": 0, "pointer": "down"}]})", "events[0]: a pointer \"down\" needs \"x\" and \"y\""},
      {R"({"events": [{"frame": 0, "pointer": "move", "x": 4}]})", "events[0]: \"x\" and \"y\" must both be"},
      {R"({"events": [{"frame": 0, "pointer": "move", "x": 4, "y": "5"}]})", "events[0]: \"x\" and \"y\""},
      {R"({"events": [{"frame": 0, "pointer": "move", "x": 4, "y": 1e300}]})", "events[0]: \"x\" and \"y\""},
      {R"({"events": [{"frame": 0, "pointer": "up", "key": "C"}]})", "events[0]: has both"},
      {R"({"events": [{"frame": 0}]})", "events[0]: needs a \"pointer\" or a \"key\""},
  };
  for (const Case& c : cases) {
    // A new script for each case: where a good event comes before the bad one, empty() then proves
    // that the good one was not kept either.
    InputScript s;
    std::string error = test::ErrorOf(s.Parse(c.text));
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    EXPECT_TRUE(s.empty()) << c.text;
  }
  // Nesting that once overflowed the parser's stack is refused before parsing.
  const std::string deep = std::string(90000, '[');
  EXPECT_NE(test::ErrorOf(InputScript().Parse(deep)).find("input script is nested too deeply"), std::string::npos);
  // A failed parse keeps the script that was there.
  InputScript s;
  ASSERT_TRUE(test::Ok(s.Parse(R"({"events": [{"frame": 0, "key": "C"}]})")));
  EXPECT_FALSE(s.Parse(R"({"events": [{"frame": 0, "key": "Q"}]})"));
  EXPECT_FALSE(s.empty());
}

TEST(InputScript, FramesGiveTheSnapshotsOfTheFeed) {
  InputScript script;
  // Frames 0, 3 and 7 have no event and must still give a snapshot. An "up" may leave out x and y,
  // and the pointer is then released where it was.
  ASSERT_TRUE(test::Ok(script.Parse(R"({"events": [
      {"frame": 1, "pointer": "down", "x": 270, "y": 300},
      {"frame": 2, "pointer": "move", "x": 280, "y": 320},
      {"frame": 4, "pointer": "up"},
      {"frame": 5, "key": "Space"},
      {"frame": 6, "pointer": "down", "x": 5, "y": 6},
      {"frame": 6, "pointer": "up", "x": 7, "y": 8},
      {"frame": 8, "pointer": "down", "x": 1, "y": 1},
      {"frame": 9, "pointer": "up"},
      {"frame": 9, "pointer": "down", "x": 2, "y": 2}]})")));
  // A row's index is its frame number, so adding or dropping a row shifts the expectations of the
  // rows after it.
  struct Expect {
    Flags f;
    Vec2 pos;
    bool space;
  } frames[] = {
      {{false, false, false}, {0, 0}, false},     // 0
      {{true, true, false}, {270, 300}, false},   // 1 press
      {{false, true, false}, {280, 320}, false},  // 2 drag
      {{false, true, false}, {280, 320}, false},  // 3 held
      {{false, true, true}, {280, 320}, false},   // 4 release where it was
      {{false, false, false}, {280, 320}, true},  // 5 key
      {{true, true, true}, {7, 8}, false},        // 6 tap within the frame
      {{false, false, false}, {7, 8}, false},     // 7
      {{true, true, false}, {1, 1}, false},       // 8
      {{false, true, true}, {1, 1}, false},       // 9 release, then the re-press...
      {{true, true, false}, {2, 2}, false},       // 10 ...on the next frame
      {{false, true, false}, {2, 2}, false},      // 11
  };
  Input in;
  in.SetScript(script);
  // Runs two frames past the last event, on frame 9, to see the postponed press and then the hold.
  for (int64_t f = 0; f < static_cast<int64_t>(std::size(frames)); ++f) {
    in.BeginFrame(f);
    std::string where = "frame " + std::to_string(f);
    ExpectPointer(in, frames[f].f, frames[f].pos, where.c_str());
    EXPECT_EQ(in.KeyDown(Key::Space), frames[f].space) << where;
  }
}

TEST(InputScript, WorldStepsCountScriptFramesFromZero) {
  InputScript script;
  ASSERT_TRUE(test::Ok(script.Parse(R"({"events": [{"frame": 0, "pointer": "down", "x": 3, "y": 4},
                                        {"frame": 2, "pointer": "up"}]})")));
  test::TestWorld w;
  w->input.SetScript(script);
  // The three steps run script frames 0, 1 and 2, so the press shows after the first step and the
  // release after the third.
  w.Step();
  EXPECT_TRUE(w->input.PointerDown());
  w.Step();
  EXPECT_TRUE(w->input.PointerHeld());
  EXPECT_FALSE(w->input.PointerUp());
  w.Step();
  EXPECT_TRUE(w->input.PointerUp());
  // The "up" gave no position, so the press's {3, 4} remains, here as a Vec3 with a z of 0.
  EXPECT_EQ(w->input.PointerPosition(), (Vec3{3, 4, 0}));
}

}  // namespace
}  // namespace hue
