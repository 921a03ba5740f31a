/*
 * Serves the saved record from values_, an in-memory copy that Reload fills from the page's
 * JavaScript record. Reads touch only that copy. Writes go to the page first and reach the copy
 * once accepted, except while the tab is waiting, when they change the copy alone.
 */
#include "frontend/web/IdbStore.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

#include "platform/base/Json.h"

namespace {

// clang-format off
EM_JS(char*, hue_record_snapshot, (), {
  var r = Module.hueRecord;
  var text = JSON.stringify(r ? r.values : {});
  var n = lengthBytesUTF8(text) + 1;
  var p = _malloc(n);
  stringToUTF8(text, p, n);
  return p;
});

EM_JS(int, hue_record_write, (const char* key, const char* value), {
  return Module.hueRecordWrite(UTF8ToString(key), value ? UTF8ToString(value) : null) ? 1 : 0;
});

EM_JS(int, hue_record_writer, (), {
  var r = Module.hueRecord;
  return r && r.writer && r.db ? 1 : 0;
});

EM_JS(int, hue_record_waiting, (), {
  var r = Module.hueRecord;
  return r && !r.writer && r.db ? 1 : 0;
});
// clang-format on

}  // namespace

namespace hue {

IdbStore::IdbStore() { Reload(); }

void IdbStore::Reload() {
  values_.clear();
  char* text = hue_record_snapshot();
  // Parsing reports failure without throwing; a failed parse is not an object, so the store stays
  // empty. Entries that are not strings are skipped.
  Json j = Json::parse(text ? text : "{}", nullptr, false);
  std::free(text);
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.value().is_string()) values_[it.key()] = it.value().get<std::string>();
}

std::optional<std::string> IdbStore::GetString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

Status IdbStore::SetString(const std::string& key, const std::string& value) {
  if (waiting()) {
    values_[key] = value;  // this tab's own, saved when its turn comes
    return {};
  }
  // The old value stays.
  if (!hue_record_write(key.c_str(), value.c_str()))
    return Error{writer() ? "the browser refused to write the saved record"
                          : "the browser's storage for the saved record cannot be opened"};
  values_[key] = value;
  return {};
}

// If the page refuses the deletion, the value stays readable here.
void IdbStore::DeleteKey(const std::string& key) {
  if (waiting()) {
    values_.erase(key);
    return;
  }
  if (hue_record_write(key.c_str(), nullptr)) values_.erase(key);
}

// Copies from the highest number down, so none is overwritten before it has moved: 2 goes to 3
// before 1 goes to 2. A missing key is a success.
Status IdbStore::MoveAside(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  // The oldest copy gives way; the others move one number up, then the value itself.
  for (int n = kKeepAside - 1; n >= 1; --n)
    if (std::optional<std::string> older = GetString(AsideKey(key, n)))
      if (Status moved = SetString(AsideKey(key, n + 1), *older); !moved) return moved;
  // The iterator is still valid after the writes above, since inserting into a std::map does not
  // disturb it.
  if (Status copied = SetString(AsideKey(key, 1), it->second); !copied) return copied;
  DeleteKey(key);
  return {};
}

bool IdbStore::writer() const { return hue_record_writer() != 0; }

bool IdbStore::waiting() const { return hue_record_waiting() != 0; }

}  // namespace hue
