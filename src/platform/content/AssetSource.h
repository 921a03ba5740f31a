#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/base/Result.h"
#include "platform/content/EmbeddedAssets.h"

namespace hue {

// Where asset files come from: the table compiled into the binary, or a folder on
// disk (for editing content without a rebuild). Paths are relative to the asset
// root with '/' separators ("scenes/demo.json"); a path that could leave the root
// is refused.
class AssetSource {
 public:
  AssetSource() = default;  // holds nothing; every read fails
  static AssetSource Embedded(const EmbeddedFile* table);
  static AssetSource Folder(std::string root);

  // The file's bytes, or what went wrong.
  Result<std::string> Read(std::string_view path) const;
  bool Exists(std::string_view path) const;

  // Success when the path stays inside the asset root, else why it is refused.
  static Status CheckPath(std::string_view path);

 private:
  std::unordered_map<std::string, const EmbeddedFile*> embedded_;
  std::string folder_;
  bool fromFolder_ = false;
};

}  // namespace hue
