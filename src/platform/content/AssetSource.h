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
// is refused, and so is a file of the folder that resolves outside it (a symbolic link
// pointing elsewhere).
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
  // A whole regular file of at most `maxBytes`: a pipe, a device or a folder is refused
  // before anything is read from it, so no read hangs or grows without end.
  static Result<std::string> ReadRegularFile(const std::string& path, size_t maxBytes);
  // Content files are at most this large.
  static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

 private:
  std::unordered_map<std::string, const EmbeddedFile*> embedded_;
  std::string folder_;
  bool fromFolder_ = false;
};

}  // namespace hue
