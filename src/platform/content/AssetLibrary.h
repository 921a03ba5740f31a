#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/base/Result.h"
#include "platform/content/AssetSource.h"

namespace hue {

class Template;

// Named assets. Templates load from the source by name on first use and stay cached;
// assets of other kinds (meshes, materials, clips) are registered by code, or made on
// first use by a loader registered for their type.
class AssetLibrary {
 public:
  explicit AssetLibrary(AssetSource source = {}) : source_(std::move(source)) {}

  const AssetSource& source() const { return source_; }

  // The template "levels/Level1" from "levels/Level1.json".
  Result<std::shared_ptr<const Template>> LoadTemplate(std::string_view name);

  template <class T>
  void Register(std::string name, std::shared_ptr<T> asset) {
    assets_[{std::type_index(typeid(std::remove_const_t<T>)), std::move(name)}] =
        std::const_pointer_cast<std::remove_const_t<T>>(std::move(asset));
  }
  // Registered assets only (no loading).
  template <class T>
  std::shared_ptr<T> Find(std::string_view name) const {
    auto it = assets_.find({std::type_index(typeid(std::remove_const_t<T>)), std::string(name)});
    return it == assets_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  // Every asset of a type registered or made so far, by name.
  template <class T>
  std::vector<std::shared_ptr<T>> All() const {
    std::vector<std::shared_ptr<T>> out;
    const std::type_index type(typeid(std::remove_const_t<T>));
    for (const auto& [key, asset] : assets_)
      if (key.first == type) out.push_back(std::static_pointer_cast<T>(asset));
    return out;
  }
  // Makes assets of a type on demand; the loader says why when it can't.
  template <class T>
  void SetLoader(std::function<Result<std::shared_ptr<T>>(AssetLibrary&, std::string_view name)> load) {
    loaders_[std::type_index(typeid(std::remove_const_t<T>))] =
        [load](AssetLibrary& lib, std::string_view name) -> Result<std::shared_ptr<void>> {
      Result<std::shared_ptr<T>> made = load(lib, name);
      if (!made) return made.error();
      return std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(*made));
    };
  }

  // The asset side of LoadContext: any registered type, templates included; `kind`
  // ("mesh") names the type in the error.
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index type, std::string_view kind, std::string_view name);
  // The same for a type that names its kind: registered, cached or loaded.
  template <class T>
  Result<std::shared_ptr<T>> Load(std::string_view name) {
    Result<std::shared_ptr<void>> p =
        ResolveAsset(std::type_index(typeid(std::remove_const_t<T>)), T::kAssetKind, name);
    if (!p) return p.error();
    return std::static_pointer_cast<T>(*p);
  }

 private:
  using Key = std::pair<std::type_index, std::string>;
  using Loader = std::function<Result<std::shared_ptr<void>>(AssetLibrary&, std::string_view)>;
  AssetSource source_;
  std::map<Key, std::shared_ptr<void>> assets_;
  std::map<std::type_index, Loader> loaders_;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
  // Templates being parsed, outermost first: a nested copy of one of them is a cycle.
  std::vector<std::shared_ptr<Template>> loading_;
};

}  // namespace hue
