#pragma once
// The key-value store of the browser build: the saved record in IndexedDB, read whole
// before the game starts (record_store.js) so reads are synchronous, and written key by
// key, each write one transaction (whole or not at all). A tab that does not hold the
// record's lock (the game is open in another tab) reads, and keeps its writes to itself
// while it waits for the lock (the page says so on screen), so two tabs never tear each
// other's record; once it holds the lock, Reload takes the record the other tab left and
// the game saves over it.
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
  // Another tab holds the lock: writes stay in this store until this tab gets it.
  bool waiting() const;
  // The record as the page read it last (at start, and again when this tab takes over).
  void Reload();

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace hue
