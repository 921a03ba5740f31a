#pragma once
#include <filesystem>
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
  // Fails, saying why, when the value could not be stored; the previous value is then intact.
  virtual Status SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
};

class MemoryStore : public KeyValueStore {
 public:
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  std::optional<std::string> GetString(const std::string& key) const override;
  Status SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  int writes = 0;

 private:
  std::map<std::string, std::string> values_;
};

// One file per key in a folder; every write goes to a temporary file that is
// flushed to disk and renamed over the old one, so a crash at any byte leaves
// either the old or the new value, never a torn one.
class FileStore : public KeyValueStore {
 public:
  explicit FileStore(std::filesystem::path dir);
  bool HasKey(const std::string& key) const override;
  std::optional<std::string> GetString(const std::string& key) const override;
  Status SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  const std::filesystem::path& dir() const { return dir_; }
  // The file a key lives in (keys are encoded so no key can name a path).
  std::filesystem::path PathOf(const std::string& key) const;

  // $XDG_DATA_HOME/hue-rush when that is an absolute path, else ~/.local/share/hue-rush.
  static std::filesystem::path DefaultDir();

 private:
  void CreateDir() const;
  std::filesystem::path dir_;
};

}  // namespace hue
