// A recorded session's frame times and screen: read back exactly as written, and a
// malformed entry named the way every content error is.
#include <gtest/gtest.h>

#include <string>

#include "platform/content/InputScriptFile.h"
#include "platform/services/Input.h"
#include "platform/services/Screen.h"
#include "testing/Results.h"

namespace hue {
namespace {

// Whole messages are compared, so any change to the reader's wording or punctuation fails here. A
// bad entry of dt is placed by its index, as in dt[1], while a fault in a top-level member is
// placed at (root).
TEST(InputScriptFile, MalformedFrameTimesAndScreensAreNamedAsContentErrors) {
  // Added to the cases that bring no events, so that their text differs from a plain script by
  // just the members under test.
  const std::string ev = R"("events": [])";
  struct Case {
    std::string members;
    const char* error;  // the whole message
  } cases[] = {
      {R"("dt": "fast")", "rec.json: (root): dt: expected a number or a list of numbers, found a string"},
      {R"("dt": 0)", "rec.json: (root): dt: bad value 0: must be from 0.0001 to 1"},
      {R"("dt": [0.016, -0.5])", "rec.json: dt[1]: bad value -0.5: must be from 0.0001 to 1"},
      {R"("dt": [0.016, null])", "rec.json: dt[1]: expected a number, found null"},
      {R"("dt": [2])", "rec.json: dt[0]: bad value 2: must be from 0.0001 to 1"},
      {R"("screen": [540, 960])", "rec.json: (root): screen: expected an object, found a list of 2"},
      {R"("screen": {"width": 540})", "rec.json: screen: height: missing"},
      {R"("screen": {"width": 0, "height": 960})", "rec.json: screen: width: bad value 0: must be from 1 to 16384"},
      {R"("screen": {"width": 540.5, "height": 960})", "rec.json: screen: width: expected an integer, found a number"},
      {R"("screen": {"width": 540, "height": 960, "dpi": 2})", "rec.json: screen: dpi: unknown member"},
      {R"("resizes": [{"frame": 9, "width": 5, "height": 5}])",
       "rec.json: (root): resizes: needs the \"screen\" it starts from"},
      {R"("screen": {"width": 540, "height": 960}, "resizes": [{"frame": 9, "width": 600, "height": 900},
                                                                  {"frame": 9, "width": 700, "height": 900}])",
       "rec.json: resizes[1]: frame: bad value 9: must come after frame 9 of the resize before"},
      {R"("screen": {"width": 540, "height": 960}, "resizes": [7])",
       "rec.json: (root): resizes[0]: expected an object, found an integer"},
      // The events keep their own wording, under the file's name.
      {R"("dt": 0.016, "events": [{"frame": -1, "key": "C"}])",
       "rec.json: events[0]: needs a \"frame\" number of 0 or more"},
  };
  for (const Case& c : cases) {
    // A case with its own events must not get a second "events" key. The members "dt": 0 become
    // {"dt": 0, "events": []}, while the last case is just wrapped in braces.
    const std::string text =
        "{" + c.members + (c.members.find("\"events\"") == std::string::npos ? ", " + ev : std::string()) + "}";
    EXPECT_EQ(test::ErrorOf(ReadInputScript("rec.json", text)), c.error) << text;
  }
}

// The float checks are exact, not near: the text has to carry enough digits, up to nine
// significant ones, for the same bits to come back.
TEST(InputScriptFile, ARecordingReadsBackBitForBit) {
  // Values a float holds that no short decimal does, as a real frame clock and touch give.
  const float odd = 0.0166671f + 1e-9f, x = 123.456789f, y = 1.0f / 3.0f;
  InputScript rec;
  rec.AddFrameTime(1.0f / 60.0f);
  rec.AddFrameTime(odd);
  rec.SetScreen(0, 540, 960);
  rec.SetScreen(1, 1080, 2400);
  rec.AddPointer(0, "down", {x, y}, true);
  rec.AddPointer(1, "up", {}, false);
  rec.AddKey(1, Key::Space);

  InputScript back = test::Must(ReadInputScript("rec.json", rec.Text()));
  EXPECT_EQ(back.recordedFrames(), 2);
  // The fallback of 1 equals neither recorded time, so getting it back by mistake would show.
  EXPECT_EQ(back.FrameTime(0, 1), 1.0f / 60.0f);
  EXPECT_EQ(back.FrameTime(1, 1), odd);
  EXPECT_EQ(back.FrameTime(2, 0.5f), 0.5f) << "past the recorded frames the fallback plays";
  Screen s;
  back.ApplyScreen(0, s);
  EXPECT_EQ(s.width, 540);
  // Frame 5 has no screen of its own, so the latest one set before it, from frame 1, applies.
  back.ApplyScreen(5, s);
  EXPECT_EQ(s.width, 1080);
  EXPECT_EQ(s.height, 2400);
  Input in;
  in.SetScript(back);
  in.BeginFrame(0);
  EXPECT_TRUE(in.PointerDown());
  EXPECT_EQ(in.PointerPosition().x, x);
  EXPECT_EQ(in.PointerPosition().y, y);
  in.BeginFrame(1);
  EXPECT_TRUE(in.PointerUp());
  EXPECT_TRUE(in.KeyDown(Key::Space));

  // An old script has neither: the runner's own dt and screen play.
  InputScript old = test::Must(ReadInputScript("old.json", R"({"events": [{"frame": 0, "key": "C"}]})"));
  EXPECT_FALSE(old.hasFrameTimes());
  EXPECT_EQ(old.FrameTime(0, 0.25f), 0.25f);
  // Starts from a size that the script doesn't hold: with no screen recorded, ApplyScreen has to
  // leave it as it is.
  Screen kept{320, 480};
  old.ApplyScreen(0, kept);
  EXPECT_EQ(kept.width, 320);
  // One dt for every frame, as the browser and the bot write it.
  EXPECT_EQ(test::Must(ReadInputScript("web.json", R"({"dt": 0.02, "events": []})")).FrameTime(99, 1), 0.02f);
}

// Records live calls, replays the recording in a second Input, repeats the calls on a third and
// compares the two snapshots frame by frame. A call made after BeginFrame(0) belongs to frame 1,
// as that is the next frame to pick it up.
TEST(InputScriptFile, InputNotesEveryEventInTheFrameItFallsIn) {
  InputScript rec;
  Input in;
  in.Record(&rec);
  in.PressPointer({10, 20});  // before frame 0
  in.BeginFrame(0);
  in.MovePointer({11, 21});
  in.ReleasePointer();
  in.BeginFrame(1);
  in.PressKey(Key::C);
  in.PressPointer({5, 5});
  // Press and release both fall in frame 2, so a tap shorter than a frame has to survive the
  // recording.
  in.ReleasePointer({6, 6});
  in.BeginFrame(2);
  // Detaches the recorder; the press after it must not reach the count at the end.
  in.Record(nullptr);
  in.PressPointer({1, 1});  // not noted

  Input again;
  again.SetScript(test::Must(ReadInputScript("rec.json", rec.Text())));
  Input live;
  live.PressPointer({10, 20});
  for (int64_t f = 0; f < 3; ++f) {
    live.BeginFrame(f);
    again.BeginFrame(f);
    const InputSnapshot &a = live.current(), &b = again.current();
    EXPECT_EQ(a.pointerDown, b.pointerDown) << f;
    EXPECT_EQ(a.pointerHeld, b.pointerHeld) << f;
    EXPECT_EQ(a.pointerUp, b.pointerUp) << f;
    EXPECT_EQ(a.pointerPosition.x, b.pointerPosition.x) << f;
    EXPECT_EQ(a.keyDown[0], b.keyDown[0]) << f;
    // The same calls as in the recording above, and the two must be kept in step. They come after
    // the comparison so that the next BeginFrame picks them up.
    if (f == 0) {
      live.MovePointer({11, 21});
      live.ReleasePointer();
    } else if (f == 1) {
      live.PressKey(Key::C);
      live.PressPointer({5, 5});
      live.ReleasePointer({6, 6});
    }
  }
  // Press, move and release, then key, press and release make six.
  EXPECT_EQ(rec.ToJson()["events"].size(), 6u);
}

}  // namespace
}  // namespace hue
