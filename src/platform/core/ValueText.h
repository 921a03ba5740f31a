#pragma once
// The wording of content errors, shared by the field codecs (Reflection.h) and the
// content reader (content/ContentReader.h), so every format says a thing one way:
//   expected <kind>, found <JSON type>     a value of the wrong type
//   bad value <JSON>: <why>                the right type, a value that can't be
//   unknown member / missing               a member that has no meaning / is needed
// and the one colour parser every format reads colours with.
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/Math.h"
#include "platform/base/Result.h"

namespace hue {

// "a string", "a list of 3", "an object", ...
std::string JsonTypeName(const Json& j);

inline constexpr const char* kUnknownMember = "unknown member";
inline constexpr const char* kMissing = "missing";
std::string ExpectedText(std::string_view kind, const Json& found);
std::string BadValueText(const Json& value, std::string_view why);
// A number as content shows it ("0.5", "1e+20").
std::string NumberText(double v);
// "must be from 0 to 4" or "must be above 0, up to 10" (`aboveLo`: lo itself is out).
std::string RangeText(double lo, double hi, bool aboveLo = false);

// Colours are [r, g, b], [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA". Plain colours keep
// every channel in 0..1; HDR ones (emission) may run above 1, up to kMaxHdrChannel, never below 0.
enum class ColorRange { Unit, Hdr };
constexpr float kMaxHdrChannel = 100;
Result<Color> ParseColor(const Json& j, ColorRange range = ColorRange::Unit);

}  // namespace hue
