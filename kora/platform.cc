#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/files.h"

namespace kora {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Splits a path at its last slash: the directory part keeps the slash.
void SplitPath(const std::string& path, std::string& dir, std::string& last) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir.clear();
    last = path;
  } else {
    dir = path.substr(0, slash + 1);
    last = path.substr(slash + 1);
  }
}

// The file a name stands for: symbolic links followed to their target, so
// that replacing or removing it leaves the links in place.
std::string FollowLinks(const std::string& path) {
  std::string target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
    ssize_t n = readlink(target.c_str(), link.data(), link.size() - 1);
    if (n < 0) break;
    std::string destination(link.data(), static_cast<std::size_t>(n));
    if (!destination.empty() && destination[0] == '/') {
      target = destination;
    } else {
      std::string dir, last;
      SplitPath(target, dir, last);
      target = dir + destination;
    }
  }
  return target;
}

}  // namespace

std::string ResolveFileName(const std::string& name) {
  if (name.empty() || Exists(name)) return name;
  std::string dir, last;
  SplitPath(name, dir, last);
  if (last.empty()) return name;
  const std::string found = common::PickIgnoringCase(common::ListDirectory(dir), last);
  return found.empty() ? name : dir + found;
}

std::size_t KeepTextModeBytes(std::uint8_t* bytes, std::size_t count, bool& ended) {
  if (count == 0) return 0;
  std::size_t end = count;
  if (const void* stop26 = std::memchr(bytes, 26, count)) {
    end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(stop26) - bytes);
    ended = true;
  }
  // Text up to the first carriage return stays where it is.
  const void* first13 = std::memchr(bytes, 13, end);
  std::size_t i = first13 == nullptr ? end : static_cast<std::size_t>(static_cast<const std::uint8_t*>(first13) - bytes);
  std::size_t kept = i;
  for (; i < end; ++i) {
    if (bytes[i] != 13) bytes[kept++] = bytes[i];
  }
  return kept;
}

bool OpenText(TextReader& reader, const std::string& path) {
  do {
    reader.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (reader.fd < 0 && errno == EINTR);
  reader.at_end = false;
  return reader.fd >= 0;
}

long long TextLength(const TextReader& reader) {
  struct stat st;
  if (fstat(reader.fd, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

long ReadText(TextReader& reader, std::uint8_t* buffer, std::size_t capacity) {
  std::size_t kept = 0;
  // Raw bytes are read straight into the free part of the buffer and
  // compacted there, so no more is read than the buffer can take.
  while (kept < capacity && !reader.at_end) {
    ssize_t n = read(reader.fd, buffer + kept, capacity - kept);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) {
      reader.at_end = true;
      break;
    }
    kept += KeepTextModeBytes(buffer + kept, static_cast<std::size_t>(n), reader.at_end);
  }
  return static_cast<long>(kept);
}

void CloseText(TextReader& reader) {
  if (reader.fd >= 0) close(reader.fd);
  reader.fd = -1;
}

bool CanOpenForReading(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void CreateForAppend(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd >= 0) close(fd);
}

void RemoveFile(const std::string& path) { unlink(FollowLinks(path).c_str()); }

bool ReplaceFileContent(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  const std::string target = FollowLinks(path);
  mode_t mode = 0666;
  struct stat st;
  bool existed = stat(target.c_str(), &st) == 0;
  if (existed) mode = st.st_mode & 07777;

  // A short name beside the target, so a long target name still leaves room.
  std::string dir, last;
  SplitPath(target, dir, last);
  std::string temp = dir + ".kora-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  std::string temp_name(name.data());
  bool ok = common::WriteAll(fd, bytes, size);
  if (ok) {
    if (existed) {
      ok = fchmod(fd, mode) == 0;
    } else {
      // A new file gets the usual permissions of a created file.
      mode_t mask = umask(0);
      umask(mask);
      ok = fchmod(fd, 0666 & ~mask) == 0;
    }
  }
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temp_name.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp_name.c_str());
  return ok;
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
  t.hundredths = static_cast<int>(now.tv_usec / 10000);
  return t;
}

}  // namespace kora
