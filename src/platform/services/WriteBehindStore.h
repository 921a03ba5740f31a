#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/KeyValueStore.h"

namespace hue {

// Writes another store's values on a thread of its own, so the frame never waits for the
// disk. A value set waits a moment for the changes that follow it and goes out with them
// in one write (the newest value per key); Hurry starts the write at once, Flush waits for
// it. The store underneath keeps its own protocol (a file store: temporary file, sync,
// rename, folder sync, the lock), so a kill at any moment still leaves the previous or
// the new value whole. How each write went comes back through TakeWritten.
class WriteBehindStore : public KeyValueStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultDelay{200};
  // Where there are no threads (the runner under node), every write is made at once and
  // told through TakeWritten all the same.
#ifdef __EMSCRIPTEN__
  static constexpr bool kAtOnce = true;
#else
  static constexpr bool kAtOnce = false;
#endif
  explicit WriteBehindStore(std::unique_ptr<KeyValueStore> inner, std::chrono::milliseconds delay = kDefaultDelay);
  // Writes what is still queued, then stops the thread.
  ~WriteBehindStore() override;
  WriteBehindStore(const WriteBehindStore&) = delete;
  WriteBehindStore& operator=(const WriteBehindStore&) = delete;

  // Reads see the newest value set, written yet or not.
  bool HasKey(const std::string& key) const override;
  std::optional<std::string> GetString(const std::string& key) const override;
  Result<std::optional<std::string>> Read(const std::string& key,
                                          size_t maxBytes = std::numeric_limits<size_t>::max()) const override;
  // Queues the value; never waits for the disk.
  Status SetString(const std::string& key, const std::string& value) override;
  // These two act on what is stored at once (after writing what is queued for the key).
  void DeleteKey(const std::string& key) override;
  Status MoveAside(const std::string& key) override;
  void SetMerge(const std::string& key, Merge merge) override;

  std::vector<Written> TakeWritten() override;
  bool writesLater() const override { return true; }
  void Hurry() override;
  void Flush() override;

  // Runs `job` on the writer's thread, in turn with the writes, with the store underneath
  // to itself: other files of the save folder are written there, under its lock.
  void Post(std::function<void()> job);

  KeyValueStore& inner() { return *inner_; }
  // Writes made to the store underneath so far.
  int writes() const;

 private:
  struct Pending {
    std::string value;
    int saves = 0;  // values set since the last write of this key
  };
  void Run();
  // Waits until nothing is queued or being written; `lock` holds mutex_.
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  std::unique_ptr<KeyValueStore> inner_;
  const std::chrono::milliseconds delay_;
  mutable std::mutex mutex_;  // the queue and the reports
  mutable std::mutex io_;     // the store underneath, used by one thread at a time
  std::condition_variable wake_, idle_;
  std::map<std::string, Pending> pending_;
  std::vector<std::function<void()>> jobs_;
  std::chrono::steady_clock::time_point firstPending_;
  std::vector<Written> written_;
  bool hurry_ = false, stop_ = false, writing_ = false;
  int writes_ = 0;
  std::thread thread_;
};

}  // namespace hue
