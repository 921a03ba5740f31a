#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Result.h"

namespace hue {

// The publisher's analytics: events with named parameters.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void Send(const std::string& event, const Json& params) = 0;
};

// Keeps every event, for tests.
class RecordingAnalytics : public Analytics {
 public:
  struct Event {
    std::string name;
    Json params;
  };
  void Send(const std::string& event, const Json& params) override { events.push_back({event, params}); }
  std::vector<Event> events;
};

// Keeps one JSON line per event in a local queue file for the uploader, guarded as the
// saved record is: the queue is read only when it is a regular file of at most kMaxBytes
// (a larger one is kept aside as "<file>.bad" and the queue starts afresh), a line that is
// not an event is skipped and counted, past maxEvents the oldest lines go, and every write
// goes through a temporary file that is synced and renamed. A failing disk is counted and
// swallowed: the game runs on.
class QueueFileAnalytics : public Analytics {
 public:
  // Runs a write where it cannot hold up the frame (the record's writer); none: at once.
  using Post = std::function<void(std::function<void()>)>;
  // Taken before each write: the save folder's lock, so two copies never write at once.
  using Lock = std::function<Status()>;
  QueueFileAnalytics(std::filesystem::path file, size_t maxEvents = 1000, Post post = {}, Lock lock = {});
  void Send(const std::string& event, const Json& params) override;
  size_t failures() const { return state_->failures; }
  // Lines of the queue that were no event and were dropped.
  size_t skippedLines() const { return state_->skipped; }
  static constexpr size_t kMaxBytes = 1 << 20;

 private:
  struct State {
    std::filesystem::path file;
    size_t maxEvents;
    Lock lock;
    std::atomic<size_t> failures{0}, skipped{0};
    void Append(const std::string& line);
  };
  std::shared_ptr<State> state_;  // shared with writes still queued
  Post post_;
};

}  // namespace hue
