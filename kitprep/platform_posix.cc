// The configurator's system services on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/files.h"
#include "platform.h"
#include "wildcard.h"

extern char** environ;

namespace kitprep {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

bool IsKind(const char* name, EntryKind kind) {
  if (kind == EntryKind::Any) return true;
  if (kind == EntryKind::RegularFile && name[0] == '.') return false;
  struct stat st;
  if (stat(name, &st) != 0) return false;
  return kind == EntryKind::RegularFile ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

}  // namespace

bool change_dir(const std::string& path) { return chdir(path.c_str()) == 0; }

bool create_text_file(const std::string& name, TextFile& file) {
  file.pending.clear();
  file.fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  return file.fd >= 0;
}

void write_line(TextFile& file, std::string_view line) {
  file.pending.append(line);
  file.pending.append(kLineEnd);
}

bool close_text_file(TextFile& file) {
  // Past the file-size limit the system would otherwise end the process with
  // SIGXFSZ; ignored, the write fails with EFBIG and is reported.
  signal(SIGXFSZ, SIG_IGN);
  bool written = common::WriteAll(file.fd, file.pending.data(), file.pending.size());
  int write_error = errno;
  bool closed = close(file.fd) == 0;
  if (!written) errno = write_error;
  file.fd = -1;
  file.pending.clear();
  return written && closed;
}

std::vector<std::string> find_files(std::string_view pattern, EntryKind kind) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (MatchesPattern(name, pattern) && IsKind(entry->d_name, kind)) names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

SpawnResult spawn_and_wait(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The child gets the default SIGXFSZ action back (close_text_file ignores it here).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return {};
  }

  SpawnResult result{.started = true, .exit_code = 0};
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.exit_code = -1;  // lost track of the program: not a success
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else {
    result.exit_code = 128 + WTERMSIG(status);  // ended by a signal
  }
  return result;
}

std::string last_error_text() { return std::strerror(errno); }

}  // namespace kitprep
