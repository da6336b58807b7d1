// SPDX-License-Identifier: MIT
// The configurator's system services on a POSIX system.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/files.h"
#include "common/standard_streams.h"
#include "platform.h"
#include "wildcard.h"

extern char** environ;

namespace kitprep {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTemporaryPrefix[] = ".kitprep-";

// A reader of standard output that went away, or a file-size limit, would
// otherwise end the process in the middle of a step: ignored, the write
// fails and the step goes on or reports it.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

bool IsKind(const char* name, EntryKind kind) {
  if (kind == EntryKind::Any) return true;
  if (kind == EntryKind::RegularFile && name[0] == '.') return false;
  struct stat st;
  if (stat(name, &st) != 0) return false;
  return kind == EntryKind::RegularFile ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

}  // namespace

void PrepareProcess() {
  common::OpenClosedStandardStreams();
  for (int sig : kIgnoredSignals) signal(sig, SIG_IGN);
  // Started with SIGCHLD ignored, the system would reap the converter itself
  // and the wait for its exit code would fail.
  signal(SIGCHLD, SIG_DFL);
}

bool ChangeDir(const std::string& path) { return chdir(path.c_str()) == 0; }

bool CreateTextFile(const std::string& name, TextFile& file) {
  file.pending.clear();
  return file.output.Prepare(name, kTemporaryPrefix) == common::Prepared::Ready;
}

void WriteLine(TextFile& file, std::string_view line) {
  for (char c : line) {
    if (c == '\n') file.pending += '\r';
    file.pending += c;
  }
  file.pending.append(kLineEnd);
}

bool CloseTextFile(TextFile& file) {
  bool written = file.output.Commit(file.pending);
  file.pending.clear();
  errno = file.output.error();
  return written;
}

std::vector<std::string> FindFiles(std::string_view pattern, EntryKind kind) {
  std::vector<std::string> names;
  for (std::string& name : common::ListDirectory("")) {
    if (MatchesPattern(name, pattern) && IsKind(name.c_str(), kind))
      names.push_back(std::move(name));
  }
  return names;
}

SpawnResult SpawnAndWait(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The child gets the default actions back that this process ignores.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kIgnoredSignals) sigaddset(&defaults, sig);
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

std::string LastErrorText() { return std::strerror(errno); }

}  // namespace kitprep
