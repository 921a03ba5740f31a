/*
 * Checks that CheckJsonText refuses a text by its size in bytes or its bracket depth, using limits
 * of 64 bytes and 4 levels so that the edges fit in short literals. Brackets inside strings do not
 * count, and syntax is not judged: the unbalanced "]]]]][[[[]]]]" is accepted.
 */
#include "platform/base/JsonCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace hue {
namespace {

TEST(JsonCheck, RefusesTextsTooLargeOrTooDeepBeforeParsing) {
  const JsonLimits limits{64, 4};
  // Offsets in the message count from zero, so the fifth "[" is at byte 4. Sizes this small are
  // shown as 1 KiB, which is why 65 bytes against 64 reads as 1 against 1.
  struct Case {
    const char* what;
    std::string text;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"flat", R"({"a":[1,2,{"b":3}]})", nullptr},
      {"at the depth limit", "[[[[]]]]", nullptr},
      {"one past it", "[[[[[]]]]]", "nested too deeply (more than 4 levels, at byte 4)"},
      {"objects count too", R"({"a":{"b":{"c":{"d":{}}}}})", "nested too deeply"},
      {"brackets in strings do not", R"(["[[[[[[", "{{{{\"[[[[["])", nullptr},
      {"an escaped backslash ends no string early", R"(["\\", [[[[]]]]])", "nested too deeply"},
      {"closers never go below zero", "]]]]][[[[]]]]", nullptr},
      {"size limit", std::string(65, ' '), "too large (1 KiB, at most 1 KiB)"},
  };
  for (const Case& c : cases) {
    Status s = CheckJsonText(c.text, limits);
    if (!c.refusal) {
      EXPECT_TRUE(s.ok()) << c.what << ": " << (s ? "" : s.error().message);
    } else {
      ASSERT_FALSE(s.ok()) << c.what;
      EXPECT_NE(s.error().message.find(c.refusal), std::string::npos) << c.what << ": " << s.error().message;
    }
  }
  // The record's limits: the nesting that once overflowed the stack is refused at once.
  EXPECT_FALSE(CheckJsonText(std::string(90000, '['), JsonLimits{1 << 20, 128}).ok());
  EXPECT_TRUE(CheckJsonText(std::string(128, '[') + std::string(128, ']'), JsonLimits::Record()).ok());
  EXPECT_FALSE(CheckJsonText(std::string(129, '[') + std::string(129, ']'), JsonLimits::Record()).ok());
}

}  // namespace
}  // namespace hue
