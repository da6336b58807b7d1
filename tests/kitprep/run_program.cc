/*
 * Runs a program in a forked child with its output going into pipes, reads those pipes to their
 * ends in the parent, and then reaps the child. RunProgram builds the null-terminated argument and
 * environment arrays before the fork, so the child only passes them on to execve. When a
 * preparation step fails, FailSetup writes a fixed prefix and the reason to standard error and
 * exits with a fixed code. The parent sets setup_failed when it finds both.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kitprep_test {

namespace {

constexpr int kSetupFailedCode = 125;
// The exit code alone proves nothing, since the program may exit with 125 itself; this prefix at
// the start of the error text tells the two apart.
constexpr char kSetupFailedText[] = "test setup failed: ";
constexpr uid_t kNobody = 65534;

[[noreturn]] void FailSetup(const char* what) {
  std::string text = std::string(kSetupFailedText) + what + ": " + std::strerror(errno) + "\n";
  (void)!write(STDERR_FILENO, text.data(), text.size());
  // Unlike exit, _exit runs no atexit handlers and flushes no stdio buffers, which the child
  // shares as copies of the parent's.
  _exit(kSetupFailedCode);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const RunRequest& request, char* const* argv, char* const* envp, int out_fd,
                             int err_fd) {
  // The redirection comes first because FailSetup reports on standard error.
  if (dup2(out_fd, STDOUT_FILENO) < 0 || dup2(request.merged ? out_fd : err_fd, STDERR_FILENO) < 0)
    _exit(kSetupFailedCode);
  int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0) FailSetup("stdin");
  if (request.unprivileged && geteuid() == 0) {
    // The user id goes last: once it is no longer root, setgroups and setgid would be refused.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) FailSetup("drop privileges");
  }
  // This follows the drop of privileges, so the directory must be open to nobody as well. A
  // relative program path is resolved from here.
  if (chdir(request.dir.c_str()) != 0) FailSetup("chdir");
  if (request.file_size_limit) {
    rlimit limit{*request.file_size_limit, *request.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) FailSetup("setrlimit");
  }
  // execve returns only when it fails.
  execve(request.program.c_str(), argv, envp);
  FailSetup("execv");
}

// Reads both pipes to their ends at the same time, so neither can fill up.
void Collect(int out_fd, int err_fd, RunResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores a negative descriptor and clears its revents, so a finished pipe can stay in
      // the array.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file or a real read error ends this pipe; an interrupted read is tried again
        // after the next poll.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

RunResult RunProgram(const RunRequest& request) {
  std::vector<char*> argv;
  for (const std::string& arg : request.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (request.environment) {
    for (const std::string& entry : *request.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
  }

  RunResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    result.setup_failed = true;
    result.err = std::string(kSetupFailedText) + "pipe";
    return result;
  }
  pid_t pid = fork();
  if (pid < 0) {
    result.setup_failed = true;
    result.err = std::string(kSetupFailedText) + "fork";
    return result;
  }
  if (pid == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    StartChild(request, argv.data(), request.environment ? envp.data() : environ, out_pipe[1], err_pipe[1]);
  }
  // While the parent holds a write end open, reading that pipe cannot reach end of file and
  // Collect would not return.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // The pipes are drained before the wait, because a child blocked on a full pipe would not exit.
  Collect(out_pipe[0], err_pipe[0], result);
  while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
  }
  result.setup_failed = WIFEXITED(result.status) && WEXITSTATUS(result.status) == kSetupFailedCode &&
                        result.err.starts_with(kSetupFailedText);
  return result;
}

}  // namespace kitprep_test
