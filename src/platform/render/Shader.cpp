/*
 * Interns property names in one table shared by the whole process. An id is the name's index in
 * the list, and entries are never removed, so ids stay valid.
 */
#include "platform/render/Shader.h"

#include <map>
#include <vector>

namespace hue {

namespace {
struct PropertyTable {
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, int, std::less<>> ids;
  std::vector<std::string> names;
};
PropertyTable& Table() {
  static PropertyTable t;
  return t;
}
}  // namespace

int Shader::PropertyToID(std::string_view property) {
  PropertyTable& t = Table();
  auto it = t.ids.find(property);
  if (it != t.ids.end()) return it->second;
  int id = static_cast<int>(t.names.size());
  t.names.emplace_back(property);
  t.ids.emplace(std::string(property), id);
  return id;
}

// The reference points into the name list, which may move when a new name is interned, so copy the
// string to keep it.
const std::string& Shader::PropertyName(int id) {
  static const std::string kNone;
  const PropertyTable& t = Table();
  if (id < 0 || static_cast<size_t>(id) >= t.names.size()) return kNone;
  return t.names[static_cast<size_t>(id)];
}

}  // namespace hue
