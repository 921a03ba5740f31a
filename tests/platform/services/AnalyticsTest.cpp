/*
 * Checks that analytics events end up as JSON lines in a file, and that trouble with the file
 * shows up in counters, not as exceptions or waits. Most tests send events to a QueueFileAnalytics
 * in a fresh temporary folder, read the file back with ReadLines and compare it with failures() or
 * skippedLines(). Without a poster, Send has written by the time it returns; with one, the write
 * happens when the posted job runs.
 */
#include "platform/services/Analytics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

namespace fs = std::filesystem;

// Parsing runs with exceptions off, so a line that is not JSON comes back as a discarded value and
// still counts towards the size the tests assert.
std::vector<Json> ReadLines(const fs::path& file) {
  std::vector<Json> lines;
  std::istringstream in(test::ReadFile(file));
  std::string l;
  while (std::getline(in, l)) lines.push_back(Json::parse(l, nullptr, false));
  return lines;
}

TEST(QueueFileAnalytics, OneJsonLinePerEventWithEventAndParams) {
  test::TempFolder tmp;
  fs::path file = tmp / "queue" / "events.jsonl";  // the folder is made on demand
  QueueFileAnalytics a(file);
  a.Send("game_started", Json{{"level", "3"}});
  a.Send("game_finished", Json{{"won", true}, {"score", 25}, {"level", "3"}});
  // The quote and the newline must be escaped, or this event would break its line in two. A lone
  // \xff is not valid UTF-8, which the JSON library's default dump throws on; only the line's
  // parsing is checked, not what became of the byte.
  a.Send("odd\"name\n", Json{{"text", std::string("bad \xff byte")}});

  std::vector<Json> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  for (const Json& l : lines) {
    ASSERT_FALSE(l.is_discarded());
    EXPECT_TRUE(l.contains("event") && l["event"].is_string()) << l;
    EXPECT_TRUE(l.contains("params") && l["params"].is_object()) << l;
  }
  EXPECT_EQ(lines[0]["event"], "game_started");
  EXPECT_EQ(lines[0]["params"]["level"], "3");
  EXPECT_EQ(lines[1]["params"]["won"], true);
  EXPECT_EQ(lines[1]["params"]["score"], 25);
  EXPECT_EQ(lines[2]["event"], "odd\"name\n");
  EXPECT_EQ(a.failures(), 0u);
}

TEST(QueueFileAnalytics, PastTheBoundTheOldestGo) {
  test::TempFolder tmp;
  fs::path file = tmp / "events.jsonl";
  {
    // Five events against a bound of 3: i = 0 and 1 are dropped, so line k holds k + 2.
    QueueFileAnalytics a(file, 3);
    for (int i = 0; i < 5; ++i) a.Send("e", Json{{"i", i}});
  }
  std::vector<Json> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[k]["params"]["i"], k + 2);

  // A later run counts what is already queued.
  QueueFileAnalytics again(file, 3);
  // The file already holds 2, 3 and 4; adding 5 pushes out 2. A count started from zero would have
  // kept all four.
  again.Send("e", Json{{"i", 5}});
  lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front()["params"]["i"], 3);
  EXPECT_EQ(lines.back()["params"]["i"], 5);
  for (const auto& e : fs::directory_iterator(tmp.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(QueueFileAnalytics, ALineThatIsNoEventIsSkippedAndCounted) {
  test::TempFolder tmp;
  fs::path file = tmp / "events.jsonl";
  // One good event, text that is no JSON, JSON that is no object, and a record cut off before its
  // newline. The next event must start its own line, not be glued to that stump.
  test::WriteFile(file, "{\"event\":\"a\",\"params\":{}}\nnot json\n[1]\n{\"event\":\"b\",\"par");
  QueueFileAnalytics a(file);
  a.Send("c", Json::object());
  std::vector<Json> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "a");
  EXPECT_EQ(lines[1]["event"], "c");
  EXPECT_EQ(a.skippedLines(), 3u);
  EXPECT_EQ(a.failures(), 0u);
}

TEST(QueueFileAnalytics, APipeIsNeverWaitedOnAndAHugeQueueNeverReadWhole) {
  test::TempFolder tmp;
  // A pipe nobody writes: opening it to read would wait for ever.
  fs::path fifo = tmp / "fifo.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  QueueFileAnalytics a(fifo);
  // The write is given up and counted, and the pipe stays where it was.
  a.Send("e", Json::object());
  EXPECT_EQ(a.failures(), 1u);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

  // Past the size cap with no newline at all: kept aside, and the queue starts afresh.
  fs::path huge = tmp / "huge.jsonl";
  test::WriteFile(huge, std::string(QueueFileAnalytics::kMaxBytes + 1, 'x'));
  QueueFileAnalytics b(huge);
  b.Send("e", Json{{"i", 1}});
  std::vector<Json> lines = ReadLines(huge);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["params"]["i"], 1);
  EXPECT_EQ(fs::file_size(tmp / "huge.jsonl.bad"), QueueFileAnalytics::kMaxBytes + 1);
}

TEST(QueueFileAnalytics, WritesRunWhereTheyArePostedUnderTheLock) {
  test::TempFolder tmp;
  fs::path file = tmp / "events.jsonl";
  // The test holds the jobs and runs them by hand. The lock callback reads locked by reference, so
  // flipping it changes the answer for the next job.
  std::vector<std::function<void()>> posted;
  bool locked = false;
  QueueFileAnalytics a(
      file, 1000, [&](std::function<void()> job) { posted.push_back(std::move(job)); },
      [&]() -> Status {
        if (!locked) return Error{"another copy of the game is saving"};
        return {};
      });
  a.Send("first", Json::object());
  EXPECT_FALSE(fs::exists(file));  // nothing written on the caller's side
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(a.failures(), 1u);
  locked = true;
  a.Send("second", Json::object());
  // The event refused earlier is not retried along with this one.
  posted[1]();
  std::vector<Json> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "second");
}

TEST(QueueFileAnalytics, UnwritablePathCountsFailuresAndNeverThrows) {
  test::TempFolder tmp;
  test::WriteFile(tmp / "plain", "x");
  struct Case {
    const char* what;
    fs::path file;
    size_t bound;
  } cases[] = {{"inside a regular file", tmp / "plain" / "events.jsonl", 1000},
               {"a folder in the way", tmp.path(), 1000}};
  for (const Case& c : cases) {
    QueueFileAnalytics a(c.file, c.bound);
    EXPECT_NO_THROW(for (int i = 0; i < 3; ++i) a.Send("e", Json{{"i", i}})) << c.what;
    EXPECT_EQ(a.failures(), 3u) << c.what;
  }
  EXPECT_EQ(test::ReadFile(tmp / "plain"), "x");
}

TEST(RecordingAnalytics, KeepsEveryEventInOrder) {
  RecordingAnalytics a;
  a.Send("one", Json{{"k", 1}});
  a.Send("two", Json::object());
  ASSERT_EQ(a.events.size(), 2u);
  EXPECT_EQ(a.events[0].name, "one");
  EXPECT_EQ(a.events[0].params["k"], 1);
  EXPECT_EQ(a.events[1].name, "two");
}

}  // namespace
}  // namespace hue
