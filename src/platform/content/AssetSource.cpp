#include "platform/content/AssetSource.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace hue {

AssetSource AssetSource::Embedded(const EmbeddedFile* table) {
  AssetSource s;
  for (const EmbeddedFile* f = table; f && f->path; ++f) s.embedded_.emplace(f->path, f);
  return s;
}

AssetSource AssetSource::Folder(std::string root) {
  AssetSource s;
  s.folder_ = std::move(root);
  s.fromFolder_ = true;
  return s;
}

Status AssetSource::CheckPath(std::string_view path) {
  auto refuse = [&](const char* why) { return Error{"refused asset path \"" + std::string(path) + "\": " + why}; };
  if (path.empty()) return refuse("empty");
  if (path.find('\0') != std::string_view::npos) return refuse("contains a NUL byte");
  if (path.find('\\') != std::string_view::npos) return refuse("use '/' as the separator");
  if (path.front() == '/' || path.find(':') != std::string_view::npos) return refuse("not relative to the asset root");
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty()) return refuse("empty path segment");
    if (part == "." || part == "..") return refuse("leaves the asset root");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

Result<std::string> AssetSource::Read(std::string_view path) const {
  if (Status ok = CheckPath(path); !ok) return ok.error();
  if (!fromFolder_) {
    auto it = embedded_.find(std::string(path));
    if (it == embedded_.end()) return Error{"no asset file \"" + std::string(path) + "\""};
    return std::string(reinterpret_cast<const char*>(it->second->data), it->second->size);
  }
  std::filesystem::path full = std::filesystem::path(folder_) / std::filesystem::path(std::string(path));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return Error{"no asset file \"" + std::string(path) + "\""};
  std::ifstream in(full, std::ios::binary);
  if (!in.is_open()) return Error{"could not open asset file \"" + std::string(path) + "\""};
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

bool AssetSource::Exists(std::string_view path) const {
  if (!CheckPath(path)) return false;
  if (!fromFolder_) return embedded_.count(std::string(path)) > 0;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(folder_) / std::string(path), ec);
}

}  // namespace hue
