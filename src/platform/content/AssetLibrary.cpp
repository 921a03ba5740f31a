/*
 * Turns asset names into shared objects. Templates are read from the source as JSON, parsed with
 * this library as their resolver and cached by name; loads made during a parse come back in here,
 * and the stack of templates being parsed exposes cycles. Other types are looked up among the
 * stored assets first, then made by their type's loader. Only successes are cached, so a failed
 * name is tried again on the next call.
 */
#include "platform/content/AssetLibrary.h"

#include "platform/content/Template.h"

namespace hue {

Result<std::shared_ptr<const Template>> AssetLibrary::LoadTemplate(std::string_view name) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  for (size_t i = 0; i < loading_.size(); ++i) {
    if (loading_[i]->name() != name) continue;
    // The chain starts at the repeated name: with Z, A and B being parsed and A asked for again,
    // it reads A -> B -> A.
    std::string chain;
    for (size_t k = i; k < loading_.size(); ++k) chain += loading_[k]->name() + " -> ";
    return Error{"template cycle: " + chain + std::string(name)};
  }
  Result<std::string> text = source_.Read(std::string(name) + ".json");
  if (!text) return Error{"no template \"" + std::string(name) + "\" (" + text.error().message + ")"};
  auto t = std::make_shared<Template>(std::string(name));
  loading_.push_back(t);
  Status parsed = t->Parse(*text, *this);
  // Popped before the result is checked, so a failed parse can't leave its name behind to look
  // like a cycle later.
  loading_.pop_back();
  if (!parsed) return parsed.error();
  templates_.emplace(std::string(name), t);
  return std::shared_ptr<const Template>(t);
}

Result<std::shared_ptr<void>> AssetLibrary::ResolveAsset(std::type_index type, std::string_view kind,
                                                         std::string_view name) {
  if (type == std::type_index(typeid(Template))) {
    // A field may name a template that is still being parsed (a spawner that makes
    // copies of its own template): that is no cycle, the copy is made later.
    for (auto& t : loading_)
      if (t->name() == name) return std::shared_ptr<void>(t);
    Result<std::shared_ptr<const Template>> t = LoadTemplate(name);
    if (!t) return t.error();
    return std::const_pointer_cast<void>(std::static_pointer_cast<const void>(*t));
  }
  Key key{type, std::string(name)};
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  if (auto l = loaders_.find(type); l != loaders_.end()) {
    Result<std::shared_ptr<void>> made = l->second(*this, name);
    if (made) assets_.emplace(std::move(key), *made);
    return made;
  }
  return Error{"no " + std::string(kind) + " named \"" + std::string(name) + "\""};
}

}  // namespace hue
