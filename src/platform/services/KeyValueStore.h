#pragma once
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace hue {

// The device's persistent store of texts by key.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual std::optional<std::string> GetString(const std::string& key) const = 0;
  // The value, nothing when there is no value under `key`, or an error when there is one
  // that cannot be read (or is larger than `maxBytes`, which is then not read at all).
  virtual Result<std::optional<std::string>> Read(const std::string& key,
                                                  size_t maxBytes = std::numeric_limits<size_t>::max()) const;
  // Fails, saying why, when the value could not be stored; the previous value is then intact.
  virtual Status SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  // Moves the value under `key` aside as a numbered copy (1 the newest, the last kKeepAside
  // kept), so an unreadable value is never overwritten without a trace. Nothing under the
  // key: nothing to do.
  virtual Status MoveAside(const std::string& key) = 0;
  static constexpr int kKeepAside = 3;
  // In memory, the key a copy moved aside lives under: "<key>.bad<n>" (a file store keeps
  // it beside the value's file, as "<file>.bad<n>").
  static std::string AsideKey(const std::string& key, int n) { return key + ".bad" + std::to_string(n); }

  // How to join a value found in the store with the one about to be written over it, for a
  // store another process may have written: `stored` is what is there (read again each
  // time the folder's lock is taken, then the last value written), `mine` the new value;
  // the result is written. The owner of the value knows what "newer" means; the store
  // does not.
  using Merge = std::function<std::string(const std::string& stored, const std::string& mine)>;
  virtual void SetMerge(const std::string& key, Merge merge) { (void)key, (void)merge; }

  // A store that writes off the caller's thread queues in SetString (which then only fails
  // when the value cannot be queued) and tells here how each write went. A store that
  // writes at once has nothing to tell.
  struct Written {
    std::string key;
    int saves = 0;  // the values set for the key that this write carried (the newest of them)
    Status status;
  };
  virtual std::vector<Written> TakeWritten() { return {}; }
  virtual bool writesLater() const { return false; }
  // Starts writing what is queued now, without waiting for it.
  virtual void Hurry() {}
  // Writes what is queued now and waits until it is on disk (suspend, quit).
  virtual void Flush() {}

 protected:
  // `value` as a read gives it: an error when it is larger than `maxBytes`.
  static Result<std::optional<std::string>> CheckSize(const std::string& value, size_t maxBytes);
};

class MemoryStore : public KeyValueStore {
 public:
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  std::optional<std::string> GetString(const std::string& key) const override;
  Status SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  Status MoveAside(const std::string& key) override;
  // Writes at once; tests count the moments the game asks for the disk.
  void Hurry() override { ++hurries; }
  void Flush() override { ++flushes; }
  int writes = 0, hurries = 0, flushes = 0;
  // Tests: the reason every read, write or move fails, as a failing device would.
  std::optional<std::string> failReads, failWrites, failMoves;

  Result<std::optional<std::string>> Read(const std::string& key,
                                          size_t maxBytes = std::numeric_limits<size_t>::max()) const override;

 private:
  std::map<std::string, std::string> values_;
};

// One file per key in a folder; every write goes to a temporary file of its own that is
// flushed to disk and renamed over the old one, and the folder is flushed after, so a
// crash at any byte leaves either the old or the new value, never a torn one. One process
// writes a folder at a time: the first write takes an advisory lock on it, and while
// another process holds that lock every write fails and says so.
class FileStore : public KeyValueStore {
 public:
  explicit FileStore(std::filesystem::path dir);
  ~FileStore() override;
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  bool HasKey(const std::string& key) const override;
  std::optional<std::string> GetString(const std::string& key) const override;
  Result<std::optional<std::string>> Read(const std::string& key,
                                          size_t maxBytes = std::numeric_limits<size_t>::max()) const override;
  Status SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  Status MoveAside(const std::string& key) override;
  const std::filesystem::path& dir() const { return dir_; }
  // The file a key lives in (keys are encoded so no key can name a path).
  std::filesystem::path PathOf(const std::string& key) const;
  // Takes the folder's lock unless this store holds it already; fails when another
  // process holds it or the folder cannot be made.
  Status Lock();
  void SetMerge(const std::string& key, Merge merge) override { merges_[key] = std::move(merge); }

  // The steps of a save, each of which can fail on a real device.
  enum class Step { Open, Write, Sync, Rename, FolderSync };
  // Tests: a step for which this returns true fails as an I/O error would.
  std::function<bool(Step)> failStep;

  // $XDG_DATA_HOME/hue-rush when that is an absolute path, else ~/.local/share/hue-rush.
  static std::filesystem::path DefaultDir();
  static constexpr const char* kLockName = ".lock";

 private:
  Status CreateDir() const;
  bool Fails(Step s) const { return failStep && failStep(s); }
  // The lock is ours and still the folder's: a folder removed and made again under the
  // game holds a new lock file nobody has taken.
  bool LockStillHeld() const;
  std::filesystem::path dir_;
  int lockFd_ = -1;
  std::map<std::string, Merge> merges_;
  // What a merged key holds on disk as far as this store knows; forgotten when the lock is
  // taken, so the first write under it reads the disk again.
  std::map<std::string, std::optional<std::string>> known_;
  unsigned tmpCounter_ = 0;
};

}  // namespace hue
