/*
 * Checks that the log keeps each line's level and text, and that its history stays bounded by
 * dropping the oldest lines.
 */
#include "platform/services/Log.h"

#include <gtest/gtest.h>

namespace hue {
namespace {

TEST(Log, KeepsRecentLinesWithTheirLevelsBounded) {
  Log log;
  log.Info("start");
  log.Warning("careful");
  log.Error("broken");
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[1].level, LogLevel::Warning);
  EXPECT_EQ(log.lines[2].text, "broken");

  // Writing three times the limit forces trimming. The lower bound of half the limit leaves room
  // for dropping lines in blocks.
  for (size_t i = 0; i < 3 * Log::kKeep; ++i) log.Info(std::to_string(i));
  EXPECT_LE(log.lines.size(), Log::kKeep);
  EXPECT_GE(log.lines.size(), Log::kKeep / 2);
  EXPECT_EQ(log.lines.back().text, std::to_string(3 * Log::kKeep - 1));
  // The kept lines are the newest, in order.
  size_t first = 3 * Log::kKeep - log.lines.size();
  for (size_t k = 0; k < log.lines.size(); ++k) ASSERT_EQ(log.lines[k].text, std::to_string(first + k));
}

}  // namespace
}  // namespace hue
