// SPDX-License-Identifier: MIT
#include "common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/files.h"

namespace common {

void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken: this one, as the lower ones are open.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool StandardOutput::Write(std::string_view bytes) {
  if (lost_) return false;
  if (WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) return true;
  lost_ = true;
  std::string report =
      std::string(program_) + ": writing standard output: " + std::strerror(errno) + "\n";
  // Standard error may be the same non-blocking file; a report that cannot
  // be written is dropped, the exit code still tells.
  [[maybe_unused]] bool reported = WriteAll(STDERR_FILENO, report.data(), report.size());
  return false;
}

}  // namespace common
