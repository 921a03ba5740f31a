/*
 * Stores string values by key, either in memory with failures that can be switched on, or as one
 * file per key in a save folder. A file write first takes the folder's lock, merges with the
 * stored value where the key has a merge function, then goes through a temporary file, a flush, a
 * rename and a folder flush. Reads take no lock and tell a missing key (empty result) from a
 * failed read (an error). Values to be set apart move to numbered copies, with 1 the newest. The
 * lock, once taken, is kept until the store is destroyed or its lock file is found replaced, and
 * the cache of known values holds only as long as that lock.
 */
#include "platform/services/KeyValueStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/services/OutputFile.h"

namespace hue {

namespace {
std::string TooLarge(size_t size, size_t maxBytes) {
  return "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")";
}
}  // namespace

// A value of exactly maxBytes passes; only a longer one is an error.
Result<std::optional<std::string>> KeyValueStore::CheckSize(const std::string& value, size_t maxBytes) {
  if (value.size() > maxBytes) return Error{TooLarge(value.size(), maxBytes)};
  return std::optional<std::string>(value);
}

// Fetches the whole value before measuring it. FileStore has its own version, which can refuse by
// file size before reading a byte.
Result<std::optional<std::string>> KeyValueStore::Read(const std::string& key, size_t maxBytes) const {
  std::optional<std::string> v = GetString(key);
  if (v && v->size() > maxBytes) return Error{TooLarge(v->size(), maxBytes)};
  return v;
}

std::optional<std::string> MemoryStore::GetString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

Result<std::optional<std::string>> MemoryStore::Read(const std::string& key, size_t maxBytes) const {
  // Only a key that is present can fail, so a missing key still reads as empty while failReads is
  // set.
  if (failReads && HasKey(key)) return Error{*failReads};
  return KeyValueStore::Read(key, maxBytes);
}

Status MemoryStore::SetString(const std::string& key, const std::string& value) {
  if (failWrites) return Error{*failWrites};
  values_[key] = value;
  ++writes;
  return {};
}

Status MemoryStore::MoveAside(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  if (failMoves) return Error{*failMoves};
  // Runs from the highest number down, so each copy is taken before its slot is overwritten. With
  // kKeepAside at 3, copy 2 goes to 3, then 1 to 2, and the value itself becomes 1.
  for (int n = kKeepAside; n > 1; --n) {
    auto older = values_.find(AsideKey(key, n - 1));
    if (older != values_.end()) values_[AsideKey(key, n)] = older->second;
  }
  values_[AsideKey(key, 1)] = std::move(it->second);
  values_.erase(key);
  return {};
}

FileStore::FileStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

FileStore::~FileStore() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing drops the lock
}

std::filesystem::path FileStore::DefaultDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, since it would make the folder depend on where the game
  // was started.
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
  // The byte must be unsigned: a negative char would index outside the hex digits. '/' is 0x2F, so
  // key "a/b" gives "a%2Fb.kv". '%' is itself escaped, so two different keys never share a name.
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

// A failed read and a missing key both come back as nullopt here; a caller that must tell them
// apart uses Read.
std::optional<std::string> FileStore::GetString(const std::string& key) const {
  Result<std::optional<std::string>> r = Read(key);
  return r ? *r : std::nullopt;
}

Result<std::optional<std::string>> FileStore::Read(const std::string& key, size_t maxBytes) const {
  // Whatever bytes are there come back; judging them is the reader's business.
  const std::filesystem::path path = PathOf(key);
  auto failed = [&](const std::string& why) { return Error{"cannot read \"" + path.string() + "\": " + why}; };
  // With O_NONBLOCK, opening a pipe that has no writer returns at once instead of hanging; the
  // regular-file check below then turns it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only a file that does not exist counts as no value; any other failure to open is reported.
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
    ::close(fd);
    return failed(why);
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return failed(TooLarge(static_cast<size_t>(st.st_size), maxBytes));
  }
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may change errno.
      const int e = errno;
      ::close(fd);
      return failed(std::strerror(e));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > maxBytes) {  // grew while being read
      ::close(fd);
      return failed(TooLarge(data.size(), maxBytes));
    }
  }
  ::close(fd);
  return std::optional<std::string>(std::move(data));
}

namespace {
// One write may take fewer bytes than asked, so the loop goes on from where it stopped: if 4 of 10
// bytes went, the next call offers the other 6. On failure errno is left for the caller's message.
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
}  // namespace

// The lock belongs to the open file, not to its name. If the lock file was deleted and made anew,
// the descriptor still holds a lock, but on a different inode from the one another process would
// open. Needs lockFd_ to be open.
bool FileStore::LockStillHeld() const {
  struct stat held {
  }, named{};
  if (::fstat(lockFd_, &held) != 0) return false;
  const std::filesystem::path path = dir_ / kLockName;
  if (::stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

Status FileStore::Lock() {
  if (lockFd_ >= 0) {
    if (LockStillHeld()) return {};
    // The folder went away under us (or its lock file did): another copy could lock the
    // new one, so take it again, and read again what is on disk.
    ::close(lockFd_);
    lockFd_ = -1;
  }
  known_.clear();
  if (Status made = CreateDir(); !made) return made;
  const std::filesystem::path path = dir_ / kLockName;
  // O_CLOEXEC matters for the lock: a started program that inherited the descriptor would keep the
  // folder locked after this process closed its own.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot open the lock \"" + path.string() + "\": " + std::strerror(errno)};
  // LOCK_NB makes a folder locked elsewhere an immediate error instead of a wait.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Error{"another copy of the game is saving in \"" + dir_.string() + "\""};
    return Error{"cannot lock \"" + path.string() + "\": " + std::strerror(e)};
  }
  lockFd_ = fd;
  // The only writer now: temporaries still here were cut off by a crash and hold nothing.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Dots in keys are escaped, so no stored value's file name can contain ".kv.tmp", whatever its
    // key.
    if (name.find(".kv.tmp") != std::string::npos) std::filesystem::remove(it->path(), ec);
    ec.clear();
  }
  return {};
}

Status FileStore::SetString(const std::string& key, const std::string& mine) {
  if (Status locked = Lock(); !locked) return locked;
  std::string value = mine;
  if (auto merge = merges_.find(key); merge != merges_.end()) {
    // Under the lock, what is on disk is final until we write: another copy may have saved
    // since this one read it.
    auto known = known_.find(key);
    // The disk is read once per key while the lock is held; after that known_ follows what this
    // store writes, moves or deletes.
    if (known == known_.end()) {
      Result<std::optional<std::string>> stored = Read(key);
      known = known_.emplace(key, stored ? *stored : std::nullopt).first;
    }
    // With a merge that keeps the larger number, a stored "8" and a new "5" write "8" again.
    if (known->second) value = merge->second(*known->second, mine);
  }
  std::filesystem::path target = PathOf(key);
  // A name of this process's own: another writer's temporary is never touched.
  std::filesystem::path tmp = target;
  tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++tmpCounter_);
  bool tmpMade = false;
  auto failed = [&](const char* what) {
    Error e{std::string("could not ") + what + " \"" + target.string() + "\": " + std::strerror(errno)};
    if (tmpMade) ::unlink(tmp.c_str());
    return e;
  };
  // When Fails picks a step, the real call is skipped and errno is set to EIO, so the simulated
  // failure takes the same clean-up path as a real one.
  int fd = Fails(Step::Open) ? (errno = EIO, -1) : ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed("create the temporary file for");
  tmpMade = true;
  auto closeFailed = [&](const char* what) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return failed(what);
  };
  if (Fails(Step::Write) ? (errno = EIO, true) : !WriteAll(fd, value)) return closeFailed("write");
  // The data must be on disk before the rename; otherwise a power cut could leave the final name
  // on an incomplete file.
  if (Fails(Step::Sync) ? (errno = EIO, true) : ::fsync(fd) != 0) return closeFailed("flush to disk");
  // Goes to failed, not closeFailed, because the descriptor must not be closed twice.
  if (::close(fd) != 0) return failed("write");
  if (Fails(Step::Rename) ? (errno = EIO, true) : std::rename(tmp.c_str(), target.c_str()) != 0)
    return failed("replace");
  // The temporary name is gone after the rename, so a later failure has nothing to unlink.
  tmpMade = false;
  if (merges_.count(key)) known_[key] = value;
  // The new value is in place but may not survive a power cut: still a failed save.
  if (Fails(Step::FolderSync) ? (errno = EIO, true) : !SyncFolder(dir_)) return failed("flush the folder of");
  return {};
}

Status FileStore::MoveAside(const std::string& key) {
  const std::filesystem::path path = PathOf(key);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as something to move.
  // With nothing there, neither the lock nor the folder is made.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
  if (Status locked = Lock(); !locked) return locked;
  auto aside = [&](int n) { return std::filesystem::path(path.string() + ".bad" + std::to_string(n)); };
  // The oldest copy gives way; the others move one number up.
  std::filesystem::remove_all(aside(kKeepAside), ec);
  // Highest number first, so no copy is renamed onto one that has not moved yet.
  for (int n = kKeepAside - 1; n >= 1; --n)
    if (std::filesystem::exists(std::filesystem::symlink_status(aside(n), ec)))
      std::filesystem::rename(aside(n), aside(n + 1), ec);
  if (std::rename(path.c_str(), aside(1).c_str()) != 0)
    return Error{"could not move \"" + path.string() + "\" aside: " + std::strerror(errno)};
  // Known to be empty now, so the next SetString writes its value unmerged.
  if (merges_.count(key)) known_[key] = std::nullopt;
  if (!SyncFolder(dir_)) return Error{"could not flush the folder \"" + dir_.string() + "\": " + std::strerror(errno)};
  return {};
}

Status FileStore::CreateDir() const {
  std::error_code ec;
  if (std::filesystem::is_directory(dir_, ec)) return {};
  // Remember which folders are new, so their entries reach the disk with the first save.
  std::vector<std::filesystem::path> created;
  // Walks up to the first folder that exists. The root is its own parent, so the break keeps the
  // walk from going round forever.
  for (std::filesystem::path p = dir_; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    created.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::filesystem::create_directories(dir_, ec);
  if (ec || !std::filesystem::is_directory(dir_)) {
    const std::string why = ec ? ec.message() : "not a folder";
    return Error{"cannot make the save folder \"" + dir_.string() + "\": " + why};
  }
  // A new folder's entry lives in its parent, so the parent is flushed. For /a/b/c with only /a
  // present, that is /a/b and then /a. A relative one-part path has no parent and flushes the
  // current folder.
  for (const auto& p : created) SyncFolder(p.has_parent_path() ? p.parent_path() : std::filesystem::path("."));
  return {};
}

// Without the lock nothing is deleted. A missing file is no error, and copies set aside stay.
void FileStore::DeleteKey(const std::string& key) {
  if (!Lock()) return;
  std::error_code ec;
  std::filesystem::remove(PathOf(key), ec);
  if (merges_.count(key)) known_[key] = std::nullopt;
  SyncFolder(dir_);
}

}  // namespace hue
