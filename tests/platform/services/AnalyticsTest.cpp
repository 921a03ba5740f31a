/*
 * Exercises the analytics queue, which appends one JSON object per event to a file and drops the
 * oldest once a bound is reached. The tests send events, then read the file back through
 * ReadLines, often while the writer is still alive, so an event must be on disk when Send returns.
 * Failed writes are counted in failures() and never thrown. The recording variant keeps its events
 * in memory.
 */
#include "platform/services/Analytics.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

namespace fs = std::filesystem;

std::vector<Json> ReadLines(const fs::path& file) {
  // Parsing runs with exceptions off, so a broken line becomes a discarded value and still counts,
  // which lets tests check where it sits.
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
  // The newline in the name must be escaped, or this event would take two lines. The byte \xff is
  // not valid UTF-8, which a strict JSON dump rejects, yet the event must be written without
  // counting as a failure.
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
    QueueFileAnalytics a(file, 3);
    for (int i = 0; i < 5; ++i) a.Send("e", Json{{"i", i}});
  }
  std::vector<Json> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  // Of events 0 to 4 the bound of 3 keeps 2, 3 and 4, hence k + 2.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[k]["params"]["i"], k + 2);

  // A later run counts what is already queued.
  QueueFileAnalytics again(file, 3);
  again.Send("e", Json{{"i", 5}});
  lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front()["params"]["i"], 3);
  EXPECT_EQ(lines.back()["params"]["i"], 5);
  EXPECT_FALSE(fs::exists(tmp / "events.jsonl.tmp"));
}

TEST(QueueFileAnalytics, LineCutShortByACrashDoesNotSwallowTheNextEvent) {
  test::TempFolder tmp;
  fs::path file = tmp / "events.jsonl";
  // The second line stops midway and has no newline. Send must end it before writing, or event c
  // would be glued to the fragment and lost with it.
  test::WriteFile(file, "{\"event\":\"a\",\"params\":{}}\n{\"event\":\"b\",\"par");
  QueueFileAnalytics a(file);
  a.Send("c", Json::object());
  std::vector<Json> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "a");
  EXPECT_TRUE(lines[1].is_discarded());
  EXPECT_EQ(lines[2]["event"], "c");
}

TEST(QueueFileAnalytics, UnwritablePathCountsFailuresAndNeverThrows) {
  test::TempFolder tmp;
  test::WriteFile(tmp / "plain", "x");
  // One path needs a folder where a regular file stands; the other is itself a folder. Neither can
  // be opened for writing, so three sends give three failures.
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

  // At the bound the queue is rewritten through a temporary; when that cannot be
  // written the queue stays as it was.
  fs::path file = tmp / "full.jsonl";
  {
    QueueFileAnalytics a(file, 2);
    a.Send("a", Json::object());
    a.Send("b", Json::object());
  }
  std::string before = test::ReadFile(file);
  // A folder now occupies the temporary's name, and the entry inside it stops a plain remove from
  // clearing it.
  fs::create_directories(tmp / "full.jsonl.tmp" / "in-the-way");
  QueueFileAnalytics a(file, 2);
  EXPECT_NO_THROW(a.Send("c", Json::object()));
  EXPECT_EQ(a.failures(), 1u);
  EXPECT_EQ(test::ReadFile(file), before);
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
