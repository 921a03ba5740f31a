#include "platform/services/KeyValueStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace hue {

std::optional<std::string> MemoryStore::GetString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

Status MemoryStore::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  ++writes;
  return {};
}

FileStore::FileStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

std::filesystem::path FileStore::DefaultDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "hue-rush";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // No HOME (started by a service manager, say): the account's home still holds the saves,
    // not whatever folder the game was started from.
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "hue-rush";
  return std::filesystem::path(".hue-rush");
}

std::filesystem::path FileStore::PathOf(const std::string& key) const {
  // Letters, digits, '-' and '_' stay; every other byte becomes %XX, so a key is
  // always one plain file name inside the folder.
  std::string name;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char ch : key) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_') {
      name += static_cast<char>(ch);
    } else {
      name += '%';
      name += hex[ch >> 4];
      name += hex[ch & 15];
    }
  }
  return dir_ / (name + ".kv");
}

bool FileStore::HasKey(const std::string& key) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(key), ec);
}

std::optional<std::string> FileStore::GetString(const std::string& key) const {
  // Whatever bytes are there come back; judging them is the reader's business.
  if (!HasKey(key)) return std::nullopt;
  std::ifstream in(PathOf(key), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {
bool WriteAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}
void SyncDir(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

Status FileStore::SetString(const std::string& key, const std::string& value) {
  CreateDir();
  std::filesystem::path target = PathOf(key);
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  auto failed = [&](const char* what) {
    Error e{std::string("could not ") + what + " \"" + target.string() + "\": " + std::strerror(errno)};
    ::unlink(tmp.c_str());
    return e;
  };
  // A temporary left by an interrupted write is stale: start it afresh.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed("create the temporary file for");
  const bool written = WriteAll(fd, value) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    if (!written) errno = writeErrno;
    return failed("write");
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) return failed("replace");
  SyncDir(dir_);
  return {};
}

void FileStore::CreateDir() const {
  std::error_code ec;
  if (std::filesystem::is_directory(dir_, ec)) return;
  // Remember which folders are new, so their entries reach the disk with the first save.
  std::vector<std::filesystem::path> created;
  for (std::filesystem::path p = dir_; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    created.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::filesystem::create_directories(dir_, ec);
  if (ec) return;
  for (const auto& p : created) SyncDir(p.has_parent_path() ? p.parent_path() : std::filesystem::path("."));
}

void FileStore::DeleteKey(const std::string& key) {
  std::error_code ec;
  std::filesystem::remove(PathOf(key), ec);
  SyncDir(dir_);
}

}  // namespace hue
