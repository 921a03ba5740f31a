/*
 * Words the errors for content values and reads colours from JSON. ExpectedText names the type
 * found, through JsonTypeName, while BadValueText quotes the value itself. ParseColor fills one
 * four-channel array from either a hex string or a number list, and stops at the first problem
 * with an Error worded by those two.
 */
#include "platform/core/ValueText.h"

#include <cmath>
#include <cstdio>

namespace hue {

std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list of " + std::to_string(j.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

std::string ExpectedText(std::string_view kind, const Json& found) {
  std::string s = "expected ";
  s += kind;
  s += ", found ";
  s += JsonTypeName(found);
  return s;
}

std::string BadValueText(const Json& value, std::string_view why) {
  std::string s = "bad value ";
  s += value.dump();
  s += ": ";
  s += why;
  return s;
}

std::string NumberText(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string RangeText(double lo, double hi, bool aboveLo) {
  // An infinite hi means no upper limit and is left out: lo 0 gives "must be above 0".
  if (aboveLo) return "must be above " + NumberText(lo) + (std::isinf(hi) ? "" : ", up to " + NumberText(hi));
  if (std::isinf(hi)) return "must be " + NumberText(lo) + " or more";
  return "must be from " + NumberText(lo) + " to " + NumberText(hi);
}

Result<Color> ParseColor(const Json& j, ColorRange range) {
  const char* kind = "a colour [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\"";
  // Alpha stays 1 when the input gives only three channels.
  float c[4] = {0, 0, 0, 1};
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return Error{BadValueText(j, "not \"#RRGGBB[AA]\"")};
    // i stands on the first digit of each pair (1, 3, 5, 7), so i / 2 is the channel. In "#FF8000"
    // the pair at 3 gives 8 * 16 + 0 = 128, a green of about 0.5.
    for (size_t i = 1; i + 1 < s.size(); i += 2) {
      int v = 0;
      for (size_t k = 0; k < 2; ++k) {
        const char ch = s[i + k];
        const int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                      : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                      : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                                 : -1;
        if (d < 0) return Error{BadValueText(j, "not a hex colour")};
        v = v * 16 + d;
      }
      c[i / 2] = static_cast<float>(v) / 255.0f;
    }
    // A pair is at most 255, so these channels already lie in 0..1 for either range.
    return Color{c[0], c[1], c[2], c[3]};
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return Error{ExpectedText(kind, j)};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return Error{ExpectedText(kind, j)};
    c[i] = j[i].get<float>();
    // NaN must stop here: every comparison below is false for it, so it would pass as in range.
    if (!std::isfinite(c[i])) return Error{BadValueText(j, "channels must be finite")};
  }
  for (float f : c) {
    if (range == ColorRange::Unit && (f < 0 || f > 1)) return Error{BadValueText(j, "channels must be from 0 to 1")};
    if (f < 0 || f > kMaxHdrChannel)
      return Error{BadValueText(j, "channels must be from 0 to " + std::to_string(static_cast<int>(kMaxHdrChannel)))};
  }
  return Color{c[0], c[1], c[2], c[3]};
}

}  // namespace hue
