#include "platform/core/Reflection.h"

namespace hue {

TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry r;
  return r;
}

ComponentType& TypeRegistry::Add(std::unique_ptr<ComponentType> t) {
  for (auto& existing : types_) {
    if (existing->name == t->name) {
      // The same type again keeps its entry: parsed templates point into it. Only a
      // different type under the name (a test's stand-in) replaces it.
      if (existing->type != t->type) *existing = std::move(*t);
      return *existing;
    }
  }
  types_.push_back(std::move(t));
  return *types_.back();
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const ComponentType* TypeRegistry::Of(const Component& c) const {
  std::type_index ti(typeid(c));
  for (auto& t : types_)
    if (t->type == ti) return t.get();
  return nullptr;
}

}  // namespace hue
