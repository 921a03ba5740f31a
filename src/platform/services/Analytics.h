#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Json.h"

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

// Appends one JSON line per event to a local queue file for the uploader. Bounded:
// past maxEvents the oldest lines go. A failing disk is swallowed; the game runs on.
class QueueFileAnalytics : public Analytics {
 public:
  QueueFileAnalytics(std::filesystem::path file, size_t maxEvents = 1000);
  void Send(const std::string& event, const Json& params) override;
  size_t failures() const { return failures_; }

 private:
  std::filesystem::path file_;
  size_t maxEvents_;
  size_t lines_ = 0;  // lines in the file, counted at the first event and after a failure
  bool counted_ = false;
  bool startNewLine_ = false;  // the file ends in a cut-off line
  size_t failures_ = 0;
};

}  // namespace hue
