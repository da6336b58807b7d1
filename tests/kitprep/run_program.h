// Runs a program in a child process and collects what it writes.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace kitprep_test {

struct RunRequest {
  std::string program;            // the file to execute
  std::vector<std::string> argv;  // as the program sees it, argv[0] included; may be empty
  std::string dir;                // the working directory
  std::optional<rlim_t> file_size_limit;
  bool unprivileged = false;      // when run by root: run as nobody, so permissions bite
  bool merged = false;            // standard error into `out` as well, interleaved as written
  std::optional<std::vector<std::string>> environment;  // "NAME=value" entries; unset: this process's own
};

struct RunResult {
  std::string out;
  std::string err;
  int status = 0;                 // as from waitpid
  bool setup_failed = false;      // the child could not be prepared; err says why
};

RunResult RunProgram(const RunRequest& request);

}  // namespace kitprep_test
