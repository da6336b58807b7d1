// SPDX-License-Identifier: MIT
#include "common/safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "common/files.h"

namespace common {

namespace {

// Opens a directory only to work below it: no read permission needed.
#if defined(O_PATH)
constexpr int kDirectoryOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kDirectoryOpen = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens an existing file without following a link, without blocking on a
// FIFO and without making a terminal the controlling one.
constexpr int kExistingOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr int kMaxLinks = 40;  // as the kernel's own limit: then ELOOP
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr mode_t kPermissionBits = 0777;  // never setuid, setgid or sticky
constexpr mode_t kPrivateMode = 0600;     // a temporary replacing an existing file
constexpr mode_t kNewFileMode = 0666;     // narrowed by the umask or a default ACL
constexpr int kNameAttempts = 100;
constexpr int kRaceAttempts = 10;  // looks at a name that other processes keep replacing

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// --- Temporaries the signal handler removes --------------------------------
//
// A fixed table that the handler can read at any moment: an entry's fields
// are complete before it is marked used, and it is unmarked before they
// change.

constexpr int kCleanupSlots = 32;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

struct CleanupSlot {
  volatile sig_atomic_t used = 0;
  int dir_fd = -1;
  char name[NAME_MAX + 1] = {};
};

CleanupSlot g_slots[kCleanupSlots];
int g_slots_used = 0;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};

void RemovePendingAndRaise(int sig) {
  for (CleanupSlot& slot : g_slots) {
    if (slot.used) unlinkat(slot.dir_fd, slot.name, 0);
  }
  for (int i = 0; i < kSignalCount; ++i) {
    if (kCleanupSignals[i] == sig && g_installed[i]) sigaction(sig, &g_previous[i], nullptr);
  }
  // The signal is blocked while this handler runs: it is delivered, with the
  // action it had before, as soon as it is unblocked.
  raise(sig);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, sig);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
}

void InstallHandlers() {
  struct sigaction action = {};
  action.sa_handler = RemovePendingAndRaise;
  sigemptyset(&action.sa_mask);
  for (int sig : kCleanupSignals) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction previous = {};
    sigaction(kCleanupSignals[i], nullptr, &previous);
    g_installed[i] = false;
    if (previous.sa_handler == SIG_IGN) continue;  // ignored, as by nohup: it stays so
    g_previous[i] = previous;
    g_installed[i] = sigaction(kCleanupSignals[i], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

int AddPending(int dir_fd, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < kCleanupSlots; ++i) {
    CleanupSlot& slot = g_slots[i];
    if (slot.used) continue;
    if (g_slots_used++ == 0) InstallHandlers();
    slot.dir_fd = dir_fd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return i;
  }
  return -1;
}

void RemovePending(int& index) {
  if (index < 0) return;
  g_slots[index].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--g_slots_used == 0) RestoreHandlers();
  index = -1;
}

// --- Resolving the name once -----------------------------------------------

struct Resolved {
  int dir_fd = -1;
  std::string name;
  bool exists = false;
  struct stat st = {};
};

// The components of a path, with "." standing for a final slash (the name
// must then be a directory, and an output never is).
void PushComponents(std::deque<std::string>& parts, std::string_view path) {
  std::deque<std::string> front;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) front.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (!path.empty() && path.back() == '/') front.emplace_back(".");
  parts.insert(parts.begin(), front.begin(), front.end());
}

// The kernel's protected-symlink rule: may a link in `dir` be followed?
bool MayFollow(const struct stat& link, const struct stat& dir) {
  const bool shared_sticky = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared_sticky || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

bool StartAt(int& dir_fd, bool absolute) {
  CloseFd(dir_fd);
  dir_fd = open(absolute ? "/" : ".", kDirectoryOpen);
  return dir_fd >= 0;
}

// Walks `path` one component at a time from descriptors, following links
// only by the rule above. On success `out` holds the directory and the last
// name; on failure errno says why.
bool Resolve(const std::string& path, Resolved& out) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::deque<std::string> parts;
  PushComponents(parts, path);
  int dir_fd = -1;
  if (!StartAt(dir_fd, path[0] == '/')) return false;
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part == "." && !last) continue;
    if (last && (part == "." || part == "..")) {
      errno = EISDIR;
      break;
    }
    struct stat st;
    if (fstatat(dir_fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        out.dir_fd = dir_fd;
        out.name = part;
        out.exists = false;
        return true;
      }
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat dir;
      if (fstat(dir_fd, &dir) != 0) break;
      if (!MayFollow(st, dir)) {
        errno = EACCES;
        break;
      }
      if (++links > kMaxLinks) {
        errno = ELOOP;
        break;
      }
      std::vector<char> text(PATH_MAX + 1);
      ssize_t n = readlinkat(dir_fd, part.c_str(), text.data(), text.size());
      if (n < 0) break;
      if (n == 0 || static_cast<std::size_t>(n) >= text.size()) {
        errno = n == 0 ? ENOENT : ENAMETOOLONG;
        break;
      }
      std::string_view target(text.data(), static_cast<std::size_t>(n));
      PushComponents(parts, target);
      if (target[0] == '/' && !StartAt(dir_fd, true)) return false;
      continue;
    }
    if (last) {
      out.dir_fd = dir_fd;
      out.name = part;
      out.exists = true;
      out.st = st;
      return true;
    }
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      break;
    }
    int next = openat(dir_fd, part.c_str(), kDirectoryOpen | O_NOFOLLOW);
    if (next < 0) break;
    // The entry may have been swapped since it was looked at.
    struct stat opened;
    if (fstat(next, &opened) != 0 || IdOf(opened) != IdOf(st)) {
      close(next);
      errno = EAGAIN;
      break;
    }
    close(dir_fd);
    dir_fd = next;
  }
  int error = errno;
  CloseFd(dir_fd);
  errno = error;
  return false;
}

// A name no other file is likely to have, from the clock, the process and a
// count.
std::string TemporaryName(std::string_view prefix) {
  static std::uint64_t counter = 0;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    static_cast<std::uint64_t>(now.tv_sec) << 30 ^
                    static_cast<std::uint64_t>(getpid()) << 40 ^ ++counter * 0x9E3779B97F4A7C15ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name(prefix);
  for (int i = 0; i < 6; ++i) {
    name += kLetters[x % 62];
    x /= 62;
  }
  return name;
}

// Gives the new file what the old one had: owner and group where the
// caller may set them, the permission bits, the access ACL. Owner and ACL
// are kept as far as the system allows; the permission bits must take.
bool CopyAttributes(int from_fd, int to_fd) {
  struct stat old;
  if (fstat(from_fd, &old) != 0) return false;
  struct stat now;
  if (fstat(to_fd, &now) != 0) return false;
  if (old.st_uid != now.st_uid || old.st_gid != now.st_gid) {
    if (fchown(to_fd, old.st_uid, old.st_gid) != 0 && old.st_gid != now.st_gid) {
      // Not allowed to give the file away; the group may still be one of
      // the caller's.
      [[maybe_unused]] int ignored = fchown(to_fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  if (fchmod(to_fd, old.st_mode & kPermissionBits) != 0) return false;
  ssize_t size = fgetxattr(from_fd, kAccessAcl, nullptr, 0);
  if (size > 0) {
    std::vector<char> acl(static_cast<std::size_t>(size));
    size = fgetxattr(from_fd, kAccessAcl, acl.data(), acl.size());
    if (size > 0) fsetxattr(to_fd, kAccessAcl, acl.data(), static_cast<std::size_t>(size), 0);
  }
  return true;
}

}  // namespace

std::optional<FileId> IdOfOpenFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return IdOf(st);
}

SafeOutput::~SafeOutput() { Abort(); }

SafeOutput::SafeOutput(SafeOutput&& other) noexcept { *this = std::move(other); }

SafeOutput& SafeOutput::operator=(SafeOutput&& other) noexcept {
  if (this == &other) return *this;
  Abort();
  dir_fd_ = other.dir_fd_;
  name_ = std::move(other.name_);
  existing_ = other.existing_;
  target_fd_ = other.target_fd_;
  temp_name_ = std::move(other.temp_name_);
  temp_fd_ = other.temp_fd_;
  cleanup_slot_ = other.cleanup_slot_;
  in_place_ = other.in_place_;
  error_ = other.error_;
  other.dir_fd_ = other.target_fd_ = other.temp_fd_ = other.cleanup_slot_ = -1;
  other.temp_name_.clear();
  other.existing_.reset();
  other.in_place_ = false;
  return *this;
}

// The name's file, held open; Retry when the name changed while it was
// looked at (another process replaced or removed the file).
SafeOutput::Found SafeOutput::FindTarget(const std::string& path, std::optional<FileId> input) {
  Close();
  existing_.reset();
  Resolved found;
  if (!Resolve(path, found)) {
    error_ = errno;
    return errno == EAGAIN ? Found::Retry : Found::Refused;
  }
  dir_fd_ = found.dir_fd;
  name_ = found.name;
  if (!found.exists) return Found::Ready;
  if (!S_ISREG(found.st.st_mode)) {
    error_ = S_ISDIR(found.st.st_mode) ? EISDIR : EINVAL;
    return Found::Refused;
  }
  existing_ = IdOf(found.st);
  if (input && *input == *existing_) return Found::IsInput;
  // A file the caller may not write is not replaced behind its back.
  if (faccessat(dir_fd_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    error_ = errno;
    return errno == ENOENT ? Found::Retry : Found::Refused;
  }
  // Held open for its attributes: reading is enough, writing is allowed.
  target_fd_ = openat(dir_fd_, name_.c_str(), O_RDONLY | kExistingOpen);
  if (target_fd_ < 0 && errno == EACCES)
    target_fd_ = openat(dir_fd_, name_.c_str(), O_WRONLY | kExistingOpen);
  if (target_fd_ < 0) {
    error_ = errno;
    return errno == ENOENT || errno == ELOOP ? Found::Retry : Found::Refused;
  }
  struct stat held;
  if (fstat(target_fd_, &held) != 0 || IdOf(held) != *existing_) {
    error_ = EAGAIN;
    return Found::Retry;
  }
  return Found::Ready;
}

Prepared SafeOutput::Prepare(const std::string& path, std::string_view temp_prefix,
                             std::optional<FileId> input) {
  Abort();
  error_ = 0;
  Found found = Found::Retry;
  for (int attempt = 0; attempt < kRaceAttempts && found == Found::Retry; ++attempt)
    found = FindTarget(path, input);
  if (found != Found::Ready) {
    Close();
    return found == Found::IsInput ? Prepared::IsInput : Prepared::Refused;
  }

  const mode_t create_mode = existing_ ? kPrivateMode : kNewFileMode;
  for (int attempt = 0; attempt < kNameAttempts && temp_fd_ < 0; ++attempt) {
    std::string name = TemporaryName(temp_prefix);
    // Entered for the signal handler before the file exists, so that no
    // moment leaves it behind.
    cleanup_slot_ = AddPending(dir_fd_, name);
    if (cleanup_slot_ < 0) {
      errno = ENFILE;
      break;
    }
    temp_fd_ = openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      create_mode);
    if (temp_fd_ >= 0) {
      temp_name_ = name;
      return Prepared::Ready;
    }
    int error = errno;
    RemovePending(cleanup_slot_);
    errno = error;
    if (error != EEXIST) break;
  }
  error_ = errno;

  // The directory refuses a new file, but the file itself may be written.
  if (existing_ && (error_ == EACCES || error_ == EPERM)) {
    int fd = openat(dir_fd_, name_.c_str(), O_WRONLY | kExistingOpen);
    struct stat held;
    if (fd >= 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && IdOf(held) == *existing_) {
      CloseFd(target_fd_);
      target_fd_ = fd;
      in_place_ = true;
      return Prepared::Ready;
    }
    if (fd >= 0) close(fd);
  }
  Close();
  return Prepared::Refused;
}

bool SafeOutput::Commit(std::string_view bytes) {
  if (!ready()) {
    error_ = EBADF;
    return false;
  }
  if (in_place_) {
    bool ok = ftruncate(target_fd_, 0) == 0 && lseek(target_fd_, 0, SEEK_SET) == 0 &&
              WriteAll(target_fd_, bytes.data(), bytes.size()) && fsync(target_fd_) == 0;
    error_ = ok ? 0 : errno;
    Close();
    return ok;
  }
  bool ok = WriteAll(temp_fd_, bytes.data(), bytes.size());
  // A new file keeps the mode it was created with, as any created file.
  if (ok && existing_) ok = CopyAttributes(target_fd_, temp_fd_);
  if (ok) ok = fsync(temp_fd_) == 0;
  if (close(temp_fd_) != 0) ok = false;
  temp_fd_ = -1;
  if (ok) ok = renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) == 0;
  if (!ok) {
    error_ = errno;
    Abort();
    return false;
  }
  RemovePending(cleanup_slot_);
  temp_name_.clear();
  // The rename itself lasts once the directory is synced; a directory that
  // cannot be read is left to the system.
  int dir = openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  Close();
  return true;
}

void SafeOutput::Abort() {
  CloseFd(temp_fd_);
  if (!temp_name_.empty() && dir_fd_ >= 0) unlinkat(dir_fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
  RemovePending(cleanup_slot_);
  Close();
}

void SafeOutput::Close() {
  CloseFd(temp_fd_);
  CloseFd(target_fd_);
  CloseFd(dir_fd_);
  in_place_ = false;
}

}  // namespace common
