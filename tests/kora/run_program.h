// Runs a built program in a directory of its own and collects what it
// prints and its exit code.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kora {

struct ProgramRun {
  std::string out;
  int exit_code = -1;
};

// A fresh empty directory under the test temp directory, removed with the
// object.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "kora_test_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    path = mkdtemp(name.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path / name); }
};

// Runs `program` with `args` in `dir`; `file_size_limit` (bytes, 0 for none)
// caps what the program may write.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& dir, long file_size_limit = 0) {
  int pipe_fds[2];
  ProgramRun run;
  if (pipe(pipe_fds) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (file_size_limit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The summary's elapsed time varies from run to run; tests compare "T sec.".
inline std::string WithoutTime(const std::string& out) {
  std::size_t end = out.rfind(" sec.");
  std::size_t field = out.rfind(" lines, ", end);
  if (end == std::string::npos || field == std::string::npos) return out;
  field += 8;
  return out.substr(0, field) + "T" + out.substr(end);
}

}  // namespace kora
