/*
 * Reads asset files by relative path, from a table in memory or a folder on disk. Reads and
 * existence checks both start with a test of the path's text alone. A folder read then resolves
 * symbolic links, compares the result with the resolved root and opens the resolved path with a
 * size limit. Failures come back as an Error naming the path asked for.
 */
#include "platform/content/AssetSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace hue {

// An entry with a null path ends the table, and a null table gives an empty source. Entries are
// kept by pointer, so the table must outlive the source; of two entries with the same path the
// first wins.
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
  // The bound includes size() so that a trailing slash is caught: for "a/" the second round starts
  // at 2, finds an empty part and refuses it.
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
  const std::string name(path);
  std::filesystem::path full = std::filesystem::path(folder_) / std::filesystem::path(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return Error{"no asset file \"" + name + "\""};
  // Links inside the folder may point anywhere: what they resolve to must still be inside.
  const std::filesystem::path root = std::filesystem::canonical(folder_, ec);
  // Skipped when the root didn't resolve, because a second call would overwrite ec and lose the
  // first failure.
  const std::filesystem::path real = ec ? std::filesystem::path() : std::filesystem::canonical(full, ec);
  if (ec) return Error{"could not open asset file \"" + name + "\": " + ec.message()};
  // Compares whole path components, not characters: /data/assets2/x does not pass for a root of
  // /data/assets, as "assets2" differs from "assets".
  auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (r != root.end()) return Error{"refused asset path \"" + name + "\": resolves outside the asset folder"};
  Result<std::string> text = ReadRegularFile(real.string(), kMaxFileBytes);
  if (!text) return Error{"could not read asset file \"" + name + "\": " + text.error().message};
  return text;
}

Result<std::string> AssetSource::ReadRegularFile(const std::string& path, size_t maxBytes) {
  // Without O_NONBLOCK, opening a pipe that has no writer would block here, before fstat could
  // refuse it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Error{std::strerror(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error{"not a regular file"};
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return Error{"too large (" + std::to_string(st.st_size) + " bytes, at most " + std::to_string(maxBytes) + ")"};
  }
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may change errno.
      const int e = errno;
      ::close(fd);
      return Error{std::strerror(e)};
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // Checked again while reading, because the file can grow after fstat or report a size smaller
    // than its content.
    if (data.size() > maxBytes) {
      ::close(fd);
      return Error{"too large (more than " + std::to_string(maxBytes) + " bytes)"};
    }
  }
  ::close(fd);
  return data;
}

// For a folder this looks only for a regular file at the path; Read can still fail on it, for
// instance when it is too large.
bool AssetSource::Exists(std::string_view path) const {
  if (!CheckPath(path)) return false;
  if (!fromFolder_) return embedded_.count(std::string(path)) > 0;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(folder_) / std::string(path), ec);
}

}  // namespace hue
