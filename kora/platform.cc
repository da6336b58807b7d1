// SPDX-License-Identifier: MIT
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/files.h"

namespace kora {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

// Splits a path at its last slash: the directory part keeps the slash.
void SplitPath(const std::string& path, std::string& dir, std::string& last) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir.clear();
    last = path;
  } else {
    // Keeping the slash lets the two parts be joined again as they are: "a/b.k" gives "a/" and
    // "b.k", and "/b.k" gives "/" and "b.k".
    dir = path.substr(0, slash + 1);
    last = path.substr(slash + 1);
  }
}

}  // namespace

std::string ResolveFileName(const std::string& name) {
  if (name.empty() || Exists(name)) return name;
  std::string dir, last;
  SplitPath(name, dir, last);
  // A name that ends in a slash has no last component to look for.
  if (last.empty()) return name;
  // Only the last component is matched without regard to case; the directory part has to be
  // spelled as it is on disk.
  const std::string found = common::PickIgnoringCase(common::ListDirectory(dir), last);
  return found.empty() ? name : dir + found;
}

// `ended` is only ever set, never cleared, so the caller must start it at false. For the bytes a,
// 13, 10, b, 26, c the end is 4, one stretch of two bytes moves down to index 1, and 3 bytes are
// kept.
std::size_t KeepTextModeBytes(std::uint8_t* bytes, std::size_t count, bool& ended) {
  if (count == 0) return 0;
  std::size_t end = count;
  if (const void* stop26 = std::memchr(bytes, 26, count)) {
    end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(stop26) - bytes);
    ended = true;
  }
  // Text up to the first carriage return stays where it is; after it, each
  // stretch between two carriage returns moves down whole.
  auto next_cr = [&](std::size_t from) {
    const void* cr = std::memchr(bytes + from, 13, end - from);
    return cr == nullptr ? end
                         : static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - bytes);
  };
  std::size_t i = next_cr(0);
  std::size_t kept = i;
  while (i < end) {
    const std::size_t from = i + 1;  // past the carriage return at i
    i = from < end ? next_cr(from) : end;
    // Source and destination can overlap, which memcpy does not allow.
    std::memmove(bytes + kept, bytes + from, i - from);
    kept += i - from;
  }
  return kept;
}

bool OpenScript(ScriptReader& reader, const std::string& path) {
  do {
    reader.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (reader.fd < 0 && errno == EINTR);
  return reader.fd >= 0;
}

bool DescribeScript(const ScriptReader& reader, ScriptInfo& info) {
  struct stat st;
  // Asking the descriptor instead of the path describes the file that was really opened, even if
  // the name now leads elsewhere.
  if (fstat(reader.fd, &st) != 0) return false;
  info.id = common::FileId{st.st_dev, st.st_ino};
  info.length = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
  return true;
}

long ReadScriptBytes(ScriptReader& reader, std::uint8_t* buffer, std::size_t capacity) {
  std::size_t got = 0;
  // One read may return fewer bytes than asked for, as pipes often do, so only a result of 0
  // counts as the end. A total below `capacity` therefore means the end was reached.
  while (got < capacity) {
    ssize_t n = read(reader.fd, buffer + got, capacity - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

void CloseScript(ScriptReader& reader) {
  if (reader.fd >= 0) close(reader.fd);
  // Resetting the descriptor makes a second call harmless; otherwise it could close an unrelated
  // file that was given the same number.
  reader.fd = -1;
}

ClockTime ReadClock() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  std::time_t seconds = now.tv_sec;
  struct tm local;
  localtime_r(&seconds, &local);
  ClockTime t;
  t.hours = local.tm_hour;
  t.minutes = local.tm_min;
  t.seconds = local.tm_sec;
  // Microseconds are cut down, not rounded: 987654 gives 98, so the value stays within 0 to 99.
  t.hundredths = static_cast<int>(now.tv_usec / 10000);
  return t;
}

}  // namespace kora
