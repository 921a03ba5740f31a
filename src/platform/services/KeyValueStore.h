#pragma once
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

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
};

class MemoryStore : public KeyValueStore {
 public:
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  std::optional<std::string> GetString(const std::string& key) const override;
  Status SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  Status MoveAside(const std::string& key) override;
  int writes = 0;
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
  std::filesystem::path dir_;
  int lockFd_ = -1;
  unsigned tmpCounter_ = 0;
};

}  // namespace hue
