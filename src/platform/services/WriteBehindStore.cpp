#include "platform/services/WriteBehindStore.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace hue {

WriteBehindStore::WriteBehindStore(std::unique_ptr<KeyValueStore> inner, std::chrono::milliseconds delay)
    : inner_(std::move(inner)), delay_(delay) {
  if (kAtOnce) return;
  thread_ = std::thread([this] { Run(); });
#if defined(__linux__)
  // The writer is woken by each save and by the disk finishing a write. As a batch
  // thread its wake never takes the core from the frame thread there and then: on a
  // busy phone that would cost a frame its slice. The disk still gets it to work at
  // once, and a write needs little of the CPU. (Where the system refuses, it writes
  // as an ordinary thread.)
  sched_param batch{};
  batch.sched_priority = 0;
  (void)pthread_setschedparam(thread_.native_handle(), SCHED_BATCH, &batch);
#endif
}

WriteBehindStore::~WriteBehindStore() {
  if (kAtOnce) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WriteBehindStore::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !pending_.empty() || !jobs_.empty(); });
    if (pending_.empty() && jobs_.empty()) break;  // stopping, nothing left
    // The changes that follow soon (a score, then the level's save) join this write.
    if (!hurry_ && !stop_ && jobs_.empty())
      wake_.wait_until(lock, firstPending_ + delay_, [&] { return hurry_ || stop_ || !jobs_.empty(); });
    hurry_ = false;
    std::map<std::string, Pending> batch;
    batch.swap(pending_);
    std::vector<std::function<void()>> jobs;
    jobs.swap(jobs_);
    writing_ = true;
    lock.unlock();
    std::vector<Written> done;
    {
      std::lock_guard<std::mutex> io(io_);
      for (auto& [key, p] : batch) {
        Status s = inner_->SetString(key, p.value);
        done.push_back({key, p.saves, std::move(s)});
      }
      for (auto& job : jobs) job();
    }
    lock.lock();
    writing_ = false;
    writes_ += static_cast<int>(done.size());
    for (Written& w : done) written_.push_back(std::move(w));
    idle_.notify_all();
  }
  idle_.notify_all();
}

void WriteBehindStore::WaitIdle(std::unique_lock<std::mutex>& lock) {
  if (pending_.empty() && jobs_.empty() && !writing_) return;
  if (!pending_.empty()) hurry_ = true;
  wake_.notify_all();
  idle_.wait(lock, [&] { return pending_.empty() && jobs_.empty() && !writing_; });
}

bool WriteBehindStore::HasKey(const std::string& key) const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.count(key)) return true;
  }
  std::lock_guard<std::mutex> io(io_);
  return inner_->HasKey(key);
}

std::optional<std::string> WriteBehindStore::GetString(const std::string& key) const {
  Result<std::optional<std::string>> r = Read(key);
  return r ? *r : std::nullopt;
}

Result<std::optional<std::string>> WriteBehindStore::Read(const std::string& key, size_t maxBytes) const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end()) return KeyValueStore::CheckSize(it->second.value, maxBytes);
  }
  std::lock_guard<std::mutex> io(io_);
  return inner_->Read(key, maxBytes);
}

Status WriteBehindStore::SetString(const std::string& key, const std::string& value) {
  if (kAtOnce) {
    Status s = inner_->SetString(key, value);
    std::lock_guard<std::mutex> lock(mutex_);
    ++writes_;
    written_.push_back({key, 1, s});
    return {};
  }
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first = pending_.empty();
    if (first) firstPending_ = std::chrono::steady_clock::now();
    Pending& p = pending_[key];
    p.value = value;
    ++p.saves;
  }
  // Only the first change of a batch wakes the writer; those that follow join it when
  // its wait runs out. Each wake is a chance for the frame thread to lose its core.
  if (first) wake_.notify_all();
  return {};
}

void WriteBehindStore::DeleteKey(const std::string& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  std::lock_guard<std::mutex> io(io_);
  inner_->DeleteKey(key);
}

Status WriteBehindStore::MoveAside(const std::string& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
  std::lock_guard<std::mutex> io(io_);
  return inner_->MoveAside(key);
}

void WriteBehindStore::SetMerge(const std::string& key, Merge merge) {
  std::lock_guard<std::mutex> io(io_);
  inner_->SetMerge(key, std::move(merge));
}

std::vector<KeyValueStore::Written> WriteBehindStore::TakeWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Written> out;
  out.swap(written_);
  return out;
}

void WriteBehindStore::Post(std::function<void()> job) {
  if (kAtOnce) return job();
  bool idle = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idle = pending_.empty() && jobs_.empty();
    jobs_.push_back(std::move(job));
  }
  // A writer already under way (or waiting to gather a batch) takes the job with it.
  if (idle) wake_.notify_all();
}

void WriteBehindStore::Hurry() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return;  // nothing to write
    hurry_ = true;
  }
  wake_.notify_all();
}

void WriteBehindStore::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitIdle(lock);
}

int WriteBehindStore::writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

}  // namespace hue
