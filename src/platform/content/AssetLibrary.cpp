#include "platform/content/AssetLibrary.h"

#include "platform/content/Template.h"

namespace hue {

std::shared_ptr<const Template> AssetLibrary::LoadTemplate(std::string_view name, std::string& error) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  for (size_t i = 0; i < loading_.size(); ++i) {
    if (loading_[i]->name() != name) continue;
    std::string chain;
    for (size_t k = i; k < loading_.size(); ++k) chain += loading_[k]->name() + " -> ";
    error = "template cycle: " + chain + std::string(name);
    return nullptr;
  }
  std::string file = std::string(name) + ".json";
  std::string text;
  if (!source_.Read(file, text, error)) {
    error = "no template \"" + std::string(name) + "\" (" + error + ")";
    return nullptr;
  }
  auto t = std::make_shared<Template>(std::string(name));
  loading_.push_back(t);
  bool ok = t->Parse(text, *this, error);
  loading_.pop_back();
  if (!ok) return nullptr;
  templates_.emplace(std::string(name), t);
  return t;
}

std::shared_ptr<void> AssetLibrary::ResolveAsset(std::type_index type, std::string_view name, std::string& error) {
  if (type == std::type_index(typeid(Template))) {
    // A field may name a template that is still being parsed (a spawner that makes
    // copies of its own template): that is no cycle, the copy is made later.
    for (auto& t : loading_)
      if (t->name() == name) return t;
    return std::const_pointer_cast<Template>(LoadTemplate(name, error));
  }
  Key key{type, std::string(name)};
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  if (auto l = loaders_.find(type); l != loaders_.end()) {
    std::shared_ptr<void> made = l->second(*this, name, error);
    if (made) assets_.emplace(std::move(key), made);
    return made;
  }
  return nullptr;
}

}  // namespace hue
