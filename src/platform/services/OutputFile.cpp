/*
 * Replaces or reads a whole file in one call, turning the errno of a failed system call into the
 * text of the error. A write vets its target first, then works on a temporary name until the
 * rename, so an earlier failure only has that name to remove. Because cleanup can itself change
 * errno, the failure paths save it or build their message before cleaning up.
 */
#include "platform/services/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hue {

namespace {
std::string Why() { return std::strerror(errno); }
}  // namespace

bool SyncFolder(const std::filesystem::path& dir) {
  // A bare name such as "shot.png" has an empty parent path, which open would reject, so "."
  // stands in.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

Status CheckOutputPath(const std::filesystem::path& path) {
  if (path.empty()) return Error{"no file named"};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Error{"not a regular file: " + path.string()};
    return {};
  }
  // Only ENOENT can mean a new name; a failure such as EACCES says nothing about whether the file
  // exists.
  if (errno != ENOENT) return Error{"cannot write " + path.string() + ": " + Why()};
  const std::filesystem::path dir = path.parent_path();
  struct stat d {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0 || !S_ISDIR(d.st_mode))
    return Error{"no folder to write " + path.string() + " in"};
  return {};
}

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view data) {
  if (Status ok = CheckOutputPath(path); !ok) return ok;
  std::filesystem::path tmp = path;
  // Staying in the target's folder keeps the rename within one file system; with pid 42, "a.txt"
  // is written as "a.txt.tmp.42".
  tmp += ".tmp." + std::to_string(::getpid());
  auto failed = [&](const char* what) {
    Error e{std::string("cannot ") + what + " " + path.string() + ": " + Why()};
    ::unlink(tmp.c_str());
    return e;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Error{"cannot write " + path.string() + ": " + Why()};
  size_t off = 0;
  // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next call offers the
  // remaining 5904.
  while (off < data.size()) {
    const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, so one is supplied for the message.
      if (n == 0) errno = ENOSPC;
      const int e = errno;
      ::close(fd);
      errno = e;
      return failed("write");
    }
    off += static_cast<size_t>(n);
  }
  // Syncing before the rename keeps the final name from pointing at data a crash could lose.
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return failed("flush to disk");
  }
  if (::close(fd) != 0) return failed("write");
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return failed("replace");
  if (!SyncFolder(path.parent_path())) return Error{"cannot flush the folder of " + path.string() + ": " + Why()};
  return {};
}

Result<std::optional<std::string>> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes) {
  auto failed = [&](const std::string& why) { return Error{"cannot read " + path.string() + ": " + why}; };
  // Non-blocking, so a pipe put in the file's place cannot hold the game at the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(Why());
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed("not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return failed("larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::string data;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = Why();
      ::close(fd);
      return failed(why);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // The file can grow after fstat, so the limit is checked again on the bytes actually read.
    if (data.size() > maxBytes) {
      ::close(fd);
      return failed("larger than " + std::to_string(maxBytes) + " bytes");
    }
  }
  ::close(fd);
  return std::optional<std::string>(std::move(data));
}

}  // namespace hue
