#pragma once
// The key-value store of the browser build: the saved record in IndexedDB, read whole
// before the game starts (record_store.js) so reads are synchronous, and written key by
// key, each write one transaction (whole or not at all). A tab that does not hold the
// record's lock (the game is open in another tab) reads, but its writes fail, so two
// tabs never tear each other's record.
#include <map>
#include <optional>
#include <string>

#include "platform/services/KeyValueStore.h"

namespace hue {

class IdbStore : public KeyValueStore {
 public:
  // Takes the record the page loaded; an unreadable one leaves the store empty.
  IdbStore();
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  std::optional<std::string> GetString(const std::string& key) const override;
  Status SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  // Copies the value to its numbered keys first and drops it only once its copy is
  // written, so a failure part way leaves the value where it was.
  Status MoveAside(const std::string& key) override;
  // This tab may write (it holds the record's lock and the database opened).
  bool writer() const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace hue
