// SPDX-License-Identifier: MIT
#include "common/safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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
// Only a named temporary needs this: where the file system cannot make an
// unnamed one, and for the moment between naming one and its rename. Every
// signal whose default action ends the process is caught then, so that no
// such end leaves the name behind (SIGKILL alone cannot be).
//
// A fixed table that the handler can read at any moment: an entry's fields
// are complete before it is marked used, and it is unmarked before they
// change.

constexpr int kCleanupSlots = 32;
// The signals that end a process by default, besides the real-time ones.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Raised by a fault of the program itself: never blocked.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// All the signals above, and the real-time signals.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
#endif
  return set;
}

struct CleanupSlot {
  volatile sig_atomic_t used = 0;
  int dir_fd = -1;
  char name[NAME_MAX + 1] = {};
};

CleanupSlot g_slots[kCleanupSlots];
int g_slots_used = 0;
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};

void RemovePendingAndRaise(int sig) {
  for (CleanupSlot& slot : g_slots) {
    if (slot.used) unlinkat(slot.dir_fd, slot.name, 0);
  }
  if (sig > 0 && sig < NSIG && g_installed[sig]) sigaction(sig, &g_previous[sig], nullptr);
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
  action.sa_mask = EndingSignals();
  for (int sig = 1; sig < NSIG; ++sig) {
    g_installed[sig] = false;
    if (sigismember(&action.sa_mask, sig) != 1) continue;
    struct sigaction previous = {};
    if (sigaction(sig, nullptr, &previous) != 0) continue;
    // Ignored, as SIGHUP by nohup: it stays so.
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
    g_previous[sig] = previous;
    g_installed[sig] = sigaction(sig, &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_installed[sig]) sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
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

// The permission bits an access ACL (as stored: a 4-byte version, then
// 8-byte entries of tag, permissions and id) leaves the owning group: its
// own entry under the mask.
mode_t OwningGroupBits(const std::vector<char>& acl, std::size_t size) {
  constexpr std::uint16_t kGroupObject = 0x04, kMask = 0x10;
  mode_t group = 0, mask = 07;
  for (std::size_t at = 4; at + 8 <= size; at += 8) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(acl[at + i]); };
    const std::uint16_t tag = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
    const mode_t bits = static_cast<mode_t>(byte(2) & 07);
    if (tag == kGroupObject) group = bits;
    if (tag == kMask) mask = bits;
  }
  return group & mask;
}

// Gives the new file what the old one had: owner and group where the
// caller may set them, then the access ACL or else the permission bits.
// Called after the last write. The owner changes while the file is still
// private (0600). The ACL comes first and brings the permission bits with
// it: bits set before it would give the owning group the ACL's mask, often
// more than its own entry, for as long as the ACL was missing. Owner and ACL
// are kept as far as the system allows; the permissions must take, never
// wider than the old file's.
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
  mode_t mode = old.st_mode & kPermissionBits;
  ssize_t size = fgetxattr(from_fd, kAccessAcl, nullptr, 0);
  if (size > 0) {
    std::vector<char> acl(static_cast<std::size_t>(size));
    size = fgetxattr(from_fd, kAccessAcl, acl.data(), acl.size());
    if (size > 0) {
      const auto length = static_cast<std::size_t>(size);
      if (fsetxattr(to_fd, kAccessAcl, acl.data(), length, 0) == 0) return true;
      // Without its ACL the file's group bits would be the mask's.
      mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | OwningGroupBits(acl, length) << 3;
    }
  }
  return fchmod(to_fd, mode) == 0;
}

// Gives the open unnamed file `fd` the name `name` in `dir_fd`; fails with
// EEXIST when the name is taken.
bool LinkOpenFile(int fd, int dir_fd, const std::string& name) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // Without /proc: allowed to privileged callers only.
  return linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0;
}

// False (errno EFBIG) when `size` bytes pass the process's file-size limit:
// the write is not started, so no signal comes and no byte changes.
bool WithinFileSizeLimit(std::size_t size) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      size <= limit.rlim_cur)
    return true;
  errno = EFBIG;
  return false;
}

// Blocks the signals that would end the process (all but those of the
// program's own faults) for as long as it lives; a signal that comes
// meanwhile is delivered afterwards.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set = EndingSignals();
    for (int sig : kFaultSignals) sigdelset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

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
  temp_prefix_ = std::move(other.temp_prefix_);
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
  // In a sticky directory a file that is neither the caller's nor the
  // directory owner's is not written: in a shared one such as /tmp it may
  // have been planted to receive this output and stay its owner's, and a
  // caller without privileges could not replace it there anyway.
  struct stat dir;
  if (fstat(dir_fd_, &dir) != 0) {
    error_ = errno;
    return Found::Refused;
  }
  if ((dir.st_mode & S_ISVTX) != 0 && found.st.st_uid != geteuid() &&
      found.st.st_uid != dir.st_uid) {
    error_ = EPERM;
    return Found::Refused;
  }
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
                             std::optional<FileId> input, Temporary temporary) {
  Abort();
  error_ = 0;
  temp_prefix_ = temp_prefix;
  Found found = Found::Retry;
  for (int attempt = 0; attempt < kRaceAttempts && found == Found::Retry; ++attempt)
    found = FindTarget(path, input);
  if (found != Found::Ready) {
    Close();
    return found == Found::IsInput ? Prepared::IsInput : Prepared::Refused;
  }

  const mode_t create_mode = existing_ ? kPrivateMode : kNewFileMode;
#ifdef O_TMPFILE
  // Unnamed until the commit: nothing to find, open or leave behind.
  if (temporary == Temporary::Unnamed) {
    temp_fd_ = openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode);
    if (temp_fd_ >= 0) return Prepared::Ready;
  }
#endif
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
  // Read too where allowed, so that a failed write can put the old bytes
  // back.
  if (existing_ && (error_ == EACCES || error_ == EPERM)) {
    int fd = openat(dir_fd_, name_.c_str(), O_RDWR | kExistingOpen);
    if (fd < 0 && errno == EACCES) fd = openat(dir_fd_, name_.c_str(), O_WRONLY | kExistingOpen);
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

bool SafeOutput::NameTemporary() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName(temp_prefix_);
    cleanup_slot_ = AddPending(dir_fd_, name);
    if (cleanup_slot_ < 0) {
      errno = ENFILE;
      return false;
    }
    if (LinkOpenFile(temp_fd_, dir_fd_, name)) {
      temp_name_ = name;
      return true;
    }
    int error = errno;
    RemovePending(cleanup_slot_);
    errno = error;
    if (error != EEXIST) return false;
  }
  return false;
}

bool SafeOutput::Commit(std::string_view bytes) {
  if (!ready()) {
    error_ = EBADF;
    return false;
  }
  if (!WithinFileSizeLimit(bytes.size())) {
    error_ = errno;
    Abort();
    return false;
  }
  if (in_place_) return CommitInPlace(bytes);
  bool ok = WriteAll(temp_fd_, bytes.data(), bytes.size());
  // A new file keeps the mode it was created with, as any created file.
  if (ok && existing_) ok = CopyAttributes(target_fd_, temp_fd_);
  if (ok) ok = fsync(temp_fd_) == 0;
  // Named only now, complete and with its permissions: where no file was,
  // under the name itself at once; else beside it, to be renamed over it.
  bool linked = false;  // under the name itself
  if (ok && temp_name_.empty() && !existing_) linked = LinkOpenFile(temp_fd_, dir_fd_, name_);
  if (ok && temp_name_.empty() && !linked) ok = NameTemporary();
  int error = ok ? 0 : errno;
  if (close(temp_fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  temp_fd_ = -1;
  if (ok && !linked && renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    error_ = error;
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

// The file itself is rewritten: its room for the new bytes is reserved
// first, so that a full disk fails before any byte changes, and the bytes
// the new ones cover are kept, so that a failed write can put them back.
// The old length is cut only once the new bytes are written and synced.
// Signals that would end the process wait meanwhile.
bool SafeOutput::CommitInPlace(std::string_view bytes) {
  EndingSignalsHeld held;
  const int fd = target_fd_;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error_ = errno;
    Close();
    return false;
  }
  const auto old_size = static_cast<std::size_t>(st.st_size);
  // Unreadable (a write-only file): the reservation alone must do.
  std::vector<char> covered(std::min(old_size, bytes.size()));
  bool restorable = true;
  for (std::size_t done = 0; restorable && done < covered.size();) {
    ssize_t n = pread(fd, covered.data() + done, covered.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      restorable = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!bytes.empty()) {
    const int mode = bytes.size() > old_size ? 0 : FALLOC_FL_KEEP_SIZE;
    if (fallocate(fd, mode, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
      int error = errno;
      // A reservation that failed half way may have grown the file.
      [[maybe_unused]] int ignored = ftruncate(fd, static_cast<off_t>(old_size));
      error_ = error;
      Close();
      return false;
    }
  }
  bool ok = lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes.data(), bytes.size());
  // The new bytes last before the old tail goes; once it is gone, the old
  // file cannot come back.
  if (ok && bytes.size() < old_size) ok = fsync(fd) == 0;
  if (!ok && restorable) {
    const int error = errno;
    // The covered bytes lie in room the file already had.
    if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, covered.data(), covered.size())) {
      [[maybe_unused]] int cut = ftruncate(fd, static_cast<off_t>(old_size));
      fsync(fd);
    }
    errno = error;
  }
  if (ok && bytes.size() < old_size) ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  if (ok) ok = fsync(fd) == 0;
  error_ = ok ? 0 : errno;
  Close();
  return ok;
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
