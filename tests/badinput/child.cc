/*
 * Runs a program in a child process under chosen conditions, such as closed or full output, a slow
 * reader, a signal or a file-size limit, and gathers what it writes and how it ends. RunChild
 * opens the descriptors and forks; the child side connects them, applies the limits and executes
 * the program, while the parent drains the pipes until they end or the deadline passes, then reaps
 * the child. Scratch supplies a temporary directory to work in, and CanRunUnprivileged uses both
 * to find out by trial whether root can be given up.
 */
#include "child.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

namespace badinput {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
// The exit code when the child fails before the program runs; a program that itself exits with 125
// looks the same.
constexpr int kSetupFailed = 125;

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const Launch& launch, char* const* argv, int in_fd, int out_fd, int err_fd) {
  if (launch.input == Input::Closed) {
    close(STDIN_FILENO);
  } else if (dup2(in_fd, STDIN_FILENO) < 0) {
    // A failed open in RunChild arrives here as descriptor -1, which dup2 refuses, so it shows as
    // kSetupFailed.
    _exit(kSetupFailed);
  }
  if (launch.output == Output::Closed) {
    close(STDOUT_FILENO);
  } else if (dup2(out_fd, STDOUT_FILENO) < 0) {
    _exit(kSetupFailed);
  }
  // Merged errors share the descriptor of standard output; when that is closed, out_fd is -1 and
  // they go to the error pipe instead.
  if (launch.stderr_closed) {
    close(STDERR_FILENO);
  } else if (dup2(launch.merged && out_fd >= 0 ? out_fd : err_fd, STDERR_FILENO) < 0) {
    _exit(kSetupFailed);
  }
  // The program must cope with these faults by itself, from the defaults.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  // Comes after the resets, so a launch may list SIGPIPE or SIGXFSZ too. An ignored signal stays
  // ignored across exec.
  for (int sig : launch.ignored_signals) signal(sig, SIG_IGN);
  if (launch.unprivileged && geteuid() == 0) {
    // The user goes last: once root is given up, the group calls would be refused.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(kSetupFailed);
  }
  // From here a relative program path is resolved against launch.dir. An unprivileged child needs
  // search permission on it, which Scratch grants to others.
  if (chdir(launch.dir.c_str()) != 0) _exit(kSetupFailed);
  if (launch.file_size_limit) {
    rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kSetupFailed);
  }
  execv(argv[0], argv);
  _exit(kSetupFailed);
}

// Rounds toward zero, so less than a millisecond left already counts as expired.
long long MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
}

// tv_nsec must stay below a second: 1500000000 becomes 1 s and 500000000 ns.
void Pause(long nanoseconds) {
  timespec pause{nanoseconds / 1000000000, nanoseconds % 1000000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

Outcome RunChild(const Launch& launch) {
  std::vector<std::string> words = {launch.program};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  // Built before the fork, because allocating memory is not async-signal-safe. The pointers lead
  // into words, which must not change until the child has started.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Outcome outcome;
  int in_fd = -1;
  switch (launch.input) {
    case Input::Empty: in_fd = open("/dev/null", O_RDONLY); break;
    case Input::File: in_fd = open(launch.input_file.c_str(), O_RDONLY); break;
    case Input::Closed: break;
    case Input::Directory: in_fd = open(launch.dir.c_str(), O_RDONLY | O_DIRECTORY); break;
  }
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return outcome;
  int out_fd;
  if (launch.output == Output::Full) {
    out_fd = open("/dev/full", O_WRONLY);
  } else if (launch.output == Output::File) {
    out_fd = open(launch.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  } else if (launch.output == Output::Closed) {
    out_fd = -1;
  } else {
    if (pipe(out_pipe) != 0) return outcome;
    // A small pipe makes a slow reader block the writer often.
    if (launch.output == Output::SlowReader) fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
    out_fd = out_pipe[1];
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // If the child kept a read end, its writes would still have a reader after the parent closed
    // its own.
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    close(err_pipe[0]);
    StartChild(launch, argv.data(), in_fd, out_fd, err_pipe[1]);
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  // The parent must drop its write ends, or the pipes would never report their end.
  close(err_pipe[1]);
  if (launch.output == Output::ClosedReader) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  if (launch.signal != 0) {
    Pause(launch.signal_after_us * 1000);
    kill(pid, launch.signal);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeout_seconds);
  // poll skips negative descriptors, so an output that is no pipe needs no special case.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_count = (fds[0].fd >= 0) + 1;
  long reads = 0;
  while (open_count > 0) {
    const long long left = MillisecondsLeft(deadline);
    if (left <= 0) {
      outcome.hung = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const bool slow = i == 0 && launch.output == Output::SlowReader;
      // 64 reads of 97 bytes take 6208 bytes between pauses of 1 ms.
      std::size_t want = slow ? 97 : sizeof buffer;
      const bool stops = i == 0 && launch.output == Output::ReaderStops;
      // With reader_takes 5000, a read of 4096 leaves at most 904 for the next. At 0 the pipe is
      // closed as if it had ended, and the child's later writes find no reader.
      if (stops) want = std::min(want, launch.reader_takes - sinks[i]->size());
      const ssize_t n = want == 0 ? 0 : read(fds[i].fd, buffer, want);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        if (slow && ++reads % 64 == 0) Pause(1000000);
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "badinput-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  // mkdtemp makes the directory for its owner alone; others need to enter it when the child runs
  // as kNobody.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

Scratch::~Scratch() {
  std::error_code ignored;
  // A directory regains its owner's permissions before the iterator steps into it, so those a test
  // locked can be emptied.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, ignored))
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

void Scratch::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path / name, std::ios::binary) << bytes;
}

std::optional<std::string> Scratch::Read(const std::string& name) const {
  std::ifstream in(path / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool CanRunUnprivileged() {
  // Without root there is nothing to give up. As root, a refused change of user ends the probe
  // with kSetupFailed, not 0.
  if (geteuid() != 0) return true;
  Scratch scratch;
  Launch probe{.program = "/bin/true", .dir = scratch.path, .unprivileged = true};
  return RunChild(probe).exit_code == 0;
}

}  // namespace badinput
