#include "platform/services/SaveFolder.h"

namespace hue {

SaveFolder OpenSaveFolder(const std::filesystem::path& dir) {
  SaveFolder f;
  auto files = std::make_unique<FileStore>(dir);
  FileStore* lockHolder = files.get();
  f.store = std::make_unique<WriteBehindStore>(std::move(files));
  WriteBehindStore* writer = f.store.get();
  // The jobs run on the writer's thread, the only one that touches the file store.
  f.analytics = std::make_unique<QueueFileAnalytics>(
      dir / SaveFolder::kQueueName, 1000, [writer](std::function<void()> job) { writer->Post(std::move(job)); },
      [lockHolder] { return lockHolder->Lock(); });
  return f;
}

}  // namespace hue
