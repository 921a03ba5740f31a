#pragma once
// The folder a desktop game keeps its record and its analytics queue in: both written on
// the record's writer thread, under the folder's one lock.
#include <filesystem>
#include <memory>

#include "platform/services/Analytics.h"
#include "platform/services/WriteBehindStore.h"

namespace hue {

struct SaveFolder {
  std::unique_ptr<WriteBehindStore> store;
  std::unique_ptr<QueueFileAnalytics> analytics;  // its writes run on the store's thread
  static constexpr const char* kQueueName = "analytics-queue.jsonl";
};

SaveFolder OpenSaveFolder(const std::filesystem::path& dir);

}  // namespace hue
