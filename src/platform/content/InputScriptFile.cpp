/*
 * Builds an input script from JSON text in two passes: InputScript::Parse takes the events, then
 * the text is parsed again for frame times and screen sizes. The second pass reports through one
 * ContentReader, whose state the loops test so that they stop at the first problem. The screen is
 * read before the resizes, which depend on it. The script is returned only if the reader is still
 * ok at the end.
 */
#include "platform/content/InputScriptFile.h"

#include "platform/content/ContentReader.h"

namespace hue {

namespace {

// A frame time the window or the runner could have played: the runner's --dt range.
constexpr double kMinDt = 1e-4, kMaxDt = 1.0;
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxFrame = 100000000;  // the runner's --frames limit

bool ReadSize(ContentReader::Object& o, int& width, int& height) {
  return o.Integer("width", width, 1, kMaxSide, ContentReader::Need::Required) &&
         o.Integer("height", height, 1, kMaxSide, ContentReader::Need::Required);
}

}  // namespace

Result<InputScript> ReadInputScript(const std::string& file, const std::string& text) {
  InputScript script;
  if (Status parsed = script.Parse(text); !parsed) return Error{file + ": " + parsed.error().message};
  // The events parsed, so the text is JSON of a sane shape.
  const Json j = Json::parse(text, nullptr, false);
  ContentReader reader(file);
  ContentReader::Object root = reader.Root(j);
  const ContentReader::Range dtRange = ContentReader::Range::From(kMinDt, kMaxDt);

  if (const Json* dt = root.Find("dt")) {
    if (dt->is_number()) {
      float all = 0;
      if (root.Number("dt", all, dtRange)) script.SetAllFramesDt(all);
    } else if (!dt->is_array()) {
      root.WrongType("dt", "a number or a list of numbers", *dt);
    } else {
      for (size_t i = 0; i < dt->size() && reader.ok(); ++i) {
        const Json& v = (*dt)[i];
        const std::string at = "dt[" + std::to_string(i) + "]";
        if (!v.is_number())
          reader.WrongType(at, "", "a number", v);
        else if (!dtRange.Holds(v.get<double>()))
          reader.BadValue(at, "", v, dtRange.Text());
        else
          script.AddFrameTime(v.get<float>());
      }
    }
  }
  if (const Json* screen = root.ObjectMember("screen")) {
    ContentReader::Object s = root.Child("screen", *screen);
    int width = 0, height = 0;
    if (s.Members({"width", "height"}) && ReadSize(s, width, height)) script.SetScreen(0, width, height);
  }
  if (const Json* resizes = root.List("resizes")) {
    // The ok() test keeps a screen that already failed from being reported a second time as
    // absent.
    if (!script.hasScreen() && reader.ok()) root.Fail("resizes", "needs the \"screen\" it starts from");
    int64_t last = 0;
    for (size_t i = 0; i < resizes->size() && reader.ok(); ++i) {
      ContentReader::Object r = root.Item("resizes", *resizes, i);
      int64_t frame = 0;
      int width = 0, height = 0;
      if (!r.Members({"frame", "width", "height"}) ||
          !r.Integer("frame", frame, 1, kMaxFrame, ContentReader::Need::Required) || !ReadSize(r, width, height))
        break;
      // Frames must strictly rise. The first resize passes, since its frame is at least 1 and last
      // starts at 0; after frame 300, another 300 is refused and 301 is taken.
      if (frame <= last) {
        r.BadValue("frame", frame, "must come after frame " + std::to_string(last) + " of the resize before");
        break;
      }
      script.SetScreen(frame, width, height);
      last = frame;
    }
  }
  if (!reader.ok()) return reader.status().error();
  return script;
}

}  // namespace hue
