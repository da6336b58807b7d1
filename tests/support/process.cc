// SPDX-License-Identifier: MIT
#include "support/process.h"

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
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "support/scratch_dir.h"

// Forks a child set up as a Launch describes and gathers its output and its end into an Outcome.
// RunChild prepares the arguments and descriptors before the fork, StartChild applies the settings
// in the child and then execs or runs the body, and a report pipe tells the parent of a setup step
// that failed. The parent then polls the output pipes until they close and the child is reaped, or
// until time runs out, while a thread feeds the input. FeedBytes makes such a feeder, and
// NoUnprivilegedRun probes whether a run as another user works.
extern char** environ;

namespace kora_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uid_t kNobody = 65534;
// The parent recognises a setup failure by the report pipe, so a program that itself exits with
// 125 is not taken for one.
constexpr int kSetupFailedCode = 125;
constexpr char kSetupFailedText[] = "test setup failed: ";
// Descendants that keep the output pipes open are not waited for longer
// than this once the child itself has ended.
constexpr auto kDrainAfterExit = std::chrono::seconds(1);

// What a child that cannot start sends back before it exits.
struct SetupFailure {
  // Fixed size and free of pointers, so the raw bytes can cross the pipe in a single write.
  int error;
  char stage[24];
};

// The descriptors the child is given and the parent's ones it must not keep.
struct ChildFds {
  int in = -1;
  int out = -1;
  int err = -1;
  int report = -1;
  int parent[4] = {-1, -1, -1, -1};
};

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void FailSetup(int report_fd, const char* stage) {
  // errno is saved first, before another call can change it.
  SetupFailure failure{errno, {}};
  // Copies at most 23 characters; the zeroed rest of the array ends the text.
  for (std::size_t i = 0; stage[i] != 0 && i + 1 < sizeof failure.stage; ++i)
    failure.stage[i] = stage[i];
  (void)!write(report_fd, &failure, sizeof failure);
  // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
  // otherwise run or be flushed twice.
  _exit(kSetupFailedCode);
}

[[noreturn]] void StartChild(const Launch& launch, const char* program, char* const* argv,
                             char* const* envp, const ChildFds& fds) {
  // A body never reaches an exec, so close-on-exec would not drop these. A child that kept the
  // feed pipe's writing end would never see the end of its own input.
  for (int fd : fds.parent)
    if (fd >= 0) close(fd);
  // dup2 leaves close-on-exec off on the copy, so the standard descriptors survive the exec while
  // the originals close.
  if (launch.input == Input::Closed) {
    close(STDIN_FILENO);
  } else if (dup2(fds.in, STDIN_FILENO) < 0) {
    FailSetup(fds.report, "stdin");
  }
  if (launch.output == Output::Closed) {
    close(STDOUT_FILENO);
  } else if (dup2(fds.out, STDOUT_FILENO) < 0) {
    FailSetup(fds.report, "stdout");
  }
  if (launch.stderr_closed) {
    close(STDERR_FILENO);
  } else if (dup2(launch.merged && fds.out >= 0 ? fds.out : fds.err, STDERR_FILENO) < 0) {
    FailSetup(fds.report, "stderr");
  }
  // The program must cope with these faults by itself, from the defaults.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  // Comes after the defaults so that a listed SIGPIPE or SIGXFSZ stays ignored; exec keeps ignored
  // signals ignored.
  for (int sig : launch.ignored_signals) signal(sig, SIG_IGN);
  if (launch.unprivileged && geteuid() == 0) {
    // The user id goes last, because without root the groups can no longer be changed.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
      FailSetup(fds.report, "drop privileges");
  }
  // Runs with the reduced privileges, so the directory must be open to that user.
  if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) FailSetup(fds.report, "chdir");
  if (launch.file_size_limit) {
    const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) FailSetup(fds.report, "setrlimit");
  }
  if (launch.memory_limit) {
    const rlimit limit{*launch.memory_limit, *launch.memory_limit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) FailSetup(fds.report, "setrlimit");
  }
  if (launch.body) {
    // The parent blocks on the report pipe until it closes. Left open, it would hold the parent
    // until the body had ended.
    close(fds.report);
    _exit(launch.body());
  }
  execve(program, argv, envp);
  FailSetup(fds.report, "exec");
}

Outcome SetupFailed(Outcome outcome, const std::string& why) {
  outcome.setup_failed = true;
  outcome.err = kSetupFailedText + why;
  return outcome;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A copy of `program` that the unprivileged user can run, made once per
// program in a directory of this process that the user can reach; empty,
// with `why` set, when there is none.
std::string ReachableCopy(const std::string& program, std::string& why) {
  static std::mutex lock;
  static std::map<std::string, std::string> copies;
  // Held during the copying too, so that two threads cannot both copy the same program.
  const std::lock_guard<std::mutex> hold(lock);
  if (auto found = copies.find(program); found != copies.end()) return found->second;
  try {
    // Static, so the copies last until the process exits.
    static const ScratchDir programs(ScratchDir::Reach::Everyone);
    if (!ReachableByEveryone(programs.path)) {
      why = "no directory that uid " + std::to_string(kNobody) + " can reach for a copy of " +
            program;
      return "";
    }
    // One directory per program keeps its own file name, for argv[0].
    const fs::path slot = programs.path / std::to_string(copies.size());
    fs::create_directory(slot);
    // Set explicitly because the umask may have removed some of these bits.
    fs::permissions(slot, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path copy = slot / fs::path(program).filename();
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // Recorded last, so a copy that failed halfway is never handed out.
    return copies[program] = copy.string();
  } catch (const std::exception& error) {
    why = "cannot copy " + program + " where uid " + std::to_string(kNobody) +
          " can run it: " + error.what();
    return "";
  }
}

// The argument must stay below one billion, the limit for tv_nsec. A signal can end the pause
// early.
void Pause(long nanoseconds) {
  timespec pause{0, nanoseconds};
  nanosleep(&pause, nullptr);
}

// Rounds toward zero, so less than a millisecond left already counts as time up.
long long MillisecondsUntil(Clock::time_point end) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
}

// Opens what the child reads as its standard input; `feed` gets the
// writing end of a Feed pipe. Returns false when it cannot.
bool OpenInput(const Launch& launch, int& in_fd, int& feed_fd) {
  switch (launch.input) {
    case Input::Empty:
      in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      break;
    case Input::File:
      in_fd = open(launch.input_file.c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case Input::Closed:
      // in_fd stays -1, and StartChild closes descriptor 0 instead of replacing it.
      return true;
    case Input::Directory:
      in_fd =
          open(launch.dir.empty() ? "." : launch.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    case Input::Feed: {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      in_fd = fds[0];
      feed_fd = fds[1];
      // Affects the reading end only; the feeder's writes still block when the pipe is full.
      if (launch.nonblocking && fcntl(in_fd, F_SETFL, O_NONBLOCK) != 0) return false;
      break;
    }
  }
  return in_fd >= 0;
}

}  // namespace

Outcome RunChild(const Launch& launch) {
  Outcome outcome;
  std::string program = launch.program;
  // A body executes no file, so it needs no copy.
  if (launch.unprivileged && geteuid() == 0 && !launch.body) {
    std::string why;
    program = ReachableCopy(launch.program, why);
    if (program.empty()) return SetupFailed(outcome, why);
  }

  std::vector<std::string> words;
  if (!launch.no_argv) {
    words.push_back(launch.argv0.value_or(program));
    words.insert(words.end(), launch.args.begin(), launch.args.end());
  }
  // The pointers are taken only once words is complete, as adding to it could move the strings.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // A list that is set but empty gives the child no variables at all, unlike an unset one, which
  // passes on environ.
  if (launch.environment) {
    for (const std::string& entry : *launch.environment)
      envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
  }

  ChildFds child;
  int feed_fd = -1;
  if (!OpenInput(launch, child.in, feed_fd)) return SetupFailed(outcome, Errno("standard input"));
  int out_read = -1;
  if (launch.output == Output::Full) {
    child.out = open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else if (launch.output == Output::File) {
    child.out = open(launch.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else if (launch.output == Output::Closed) {
    child.out = -1;
  } else {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      out_read = fds[0];
      child.out = fds[1];
      // A small pipe makes a slow reader block the writer often.
      if (launch.output == Output::SlowReader) fcntl(child.out, F_SETPIPE_SZ, 4096);
      if (launch.nonblocking) fcntl(child.out, F_SETFL, O_NONBLOCK);
    }
  }
  int err_fds[2] = {-1, -1};
  int report_fds[2] = {-1, -1};
  const bool ready = (child.out >= 0 || launch.output == Output::Closed) &&
                     pipe2(err_fds, O_CLOEXEC) == 0 && pipe2(report_fds, O_CLOEXEC) == 0;
  // The text is made now, before close_all can change errno.
  const std::string not_ready = ready ? "" : Errno("standard output");
  child.err = err_fds[1];
  child.report = report_fds[1];
  int parent_fds[4] = {out_read, err_fds[0], report_fds[0], feed_fd};
  std::copy(std::begin(parent_fds), std::end(parent_fds), child.parent);
  auto close_all = [](std::initializer_list<int> fds) {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  };
  if (!ready) {
    close_all({child.in, child.out, child.err, child.report, out_read, err_fds[0], report_fds[0],
               feed_fd});
    return SetupFailed(outcome, not_ready);
  }

  // Applies to the whole process and is not undone here; StartChild restores the default in the
  // child.
  if (launch.input == Input::Feed)
    signal(SIGPIPE, SIG_IGN);  // the test's own writes to a child that has gone
  const pid_t pid = fork();
  if (pid == 0)
    StartChild(launch, program.c_str(), argv.data(), launch.environment ? envp.data() : environ,
               child);
  // The parent must drop its copies of the writing ends, or the reads below would never see end of
  // file.
  close_all({child.in, child.out, child.err, child.report});
  if (pid < 0) {
    const std::string why = Errno("fork");
    close_all({out_read, err_fds[0], report_fds[0], feed_fd});
    return SetupFailed(outcome, why);
  }

  // The report pipe closes at the exec (or before the body runs); a child
  // that could not start says why first.
  SetupFailure failure{};
  ssize_t reported;
  while ((reported = read(report_fds[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report_fds[0]);
  // End of file gives 0 and means that the exec succeeded or the body is starting.
  if (reported == static_cast<ssize_t>(sizeof failure)) {
    outcome.setup_failed = true;
    failure.stage[sizeof failure.stage - 1] = 0;
    outcome.err =
        std::string(kSetupFailedText) + failure.stage + ": " + std::strerror(failure.error);
    close_all({out_read, err_fds[0], feed_fd});
    // No kill is needed, since the child exits right after its report.
    while (waitpid(pid, &outcome.status, 0) < 0 && errno == EINTR) {
    }
    outcome.exit_code = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
    return outcome;
  }

  std::thread feeder;
  if (feed_fd >= 0) {
    // A separate thread, because a large feed can block on a full pipe while the child blocks on
    // its own output, which only the loop below empties. The reference to launch holds because the
    // thread is joined before the return.
    feeder = std::thread([&launch, feed_fd, pid] {
      if (launch.feed) launch.feed(feed_fd, pid);
      close(feed_fd);
    });
  }
  if (launch.output == Output::ClosedReader) {
    close(out_read);
    out_read = -1;
  }
  if (launch.signal != 0) {
    Pause(launch.signal_after_us * 1000);
    kill(pid, launch.signal);
  }

  // The clock starts here, so the delay before a signal does not use up the timeout.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(launch.timeout_seconds);
  Clock::time_point drain_end = deadline;
  pollfd fds[2] = {{out_read, POLLIN, 0}, {err_fds[0], POLLIN, 0}};
  // poll skips negative descriptors, so a closed out_read is left out of the count as well.
  int open_count = (fds[0].fd >= 0) + 1;
  bool reaped = false;
  long reads = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    // Once the child is reaped, its pipes get at most one more second, and never go past the
    // deadline.
    if (!reaped && waitpid(pid, &outcome.status, WNOHANG) == pid) {
      reaped = true;
      drain_end = std::min(deadline, Clock::now() + kDrainAfterExit);
    }
    if (reaped && open_count == 0) break;
    const long long left = MillisecondsUntil(reaped ? drain_end : deadline);
    // Only a child that is still running counts as hung. Output held open by a descendant is
    // simply given up.
    if (left <= 0) {
      if (!reaped) {
        outcome.hung = true;
        kill(pid, SIGKILL);
      }
      break;
    }
    // A child may close both outputs and run on, so it is checked every 2 milliseconds.
    if (open_count == 0) {
      Pause(2000000);
      continue;
    }
    // While the child runs, look at it now and then: descendants may hold
    // its pipes open after it has ended.
    const int wait_ms = static_cast<int>(reaped ? left : std::min(left, 20LL));
    if (poll(fds, 2, wait_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, since a hangup can arrive without POLLIN and the read then
      // returns the remaining bytes or 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const bool slow = i == 0 && launch.output == Output::SlowReader;
      std::size_t want = slow ? 97 : buffer.size();
      // A reader that stops closes its end once it has taken its share.
      if (i == 0 && launch.output == Output::ReaderStops)
        want = std::min(want, launch.reader_takes - outcome.out_size);
      // With reader_takes 100 and a first read of 60 bytes, the next asks for at most 40. After
      // that want is 0, which is handled like end of file and closes the pipe.
      const ssize_t n = want == 0 ? 0 : read(fds[i].fd, buffer.data(), want);
      if (n > 0) {
        const std::size_t count = static_cast<std::size_t>(n);
        if (i == 1) {
          outcome.err.append(buffer.data(), count);
          continue;
        }
        outcome.out_size += count;
        outcome.last_byte = buffer[count - 1];
        if (launch.output != Output::Count) outcome.out.append(buffer.data(), count);
        // Pauses 1 millisecond after every 64 reads, at most 6208 bytes, which is more than the
        // 4096 requested for the pipe.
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
  // Reached after the kill at the deadline, so that no zombie is left and status is filled in.
  if (!reaped) {
    while (waitpid(pid, &outcome.status, 0) < 0 && errno == EINTR) {
    }
  }
  // With the child gone, a blocked feeder gets a write error instead of waiting on, unless a
  // descendant still holds the reading end.
  if (feeder.joinable()) feeder.join();
  // A child killed at the deadline keeps exit_code -1 and reports SIGKILL as its signal.
  if (WIFEXITED(outcome.status)) outcome.exit_code = WEXITSTATUS(outcome.status);
  if (WIFSIGNALED(outcome.status)) outcome.signal = WTERMSIG(outcome.status);
  return outcome;
}

std::function<void(int fd, pid_t child)> FeedBytes(std::string bytes, bool slow,
                                                   std::size_t* taken) {
  return [bytes = std::move(bytes), slow, taken](int fd, pid_t) {
    std::size_t done = 0;
    for (long writes = 1; done < bytes.size(); ++writes) {
      const std::size_t piece =
          slow ? std::min<std::size_t>(97, bytes.size() - done) : bytes.size() - done;
      // A write may take only part of the piece, so done advances by what was really written.
      const ssize_t n = write(fd, bytes.data() + done, piece);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the child has gone
      done += static_cast<std::size_t>(n);
      if (slow && writes % 64 == 0) Pause(1000000);
    }
    // Set on the feeder thread, which RunChild joins, so the caller can read it after the run.
    if (taken != nullptr) *taken = done;
  };
}

std::string NoUnprivilegedRun() {
  if (geteuid() != 0) return "";
  // The probe runs once per process, and later calls return the stored answer.
  static const std::string why = [] {
    try {
      const ScratchDir scratch(ScratchDir::Reach::Everyone);
      if (!ReachableByEveryone(scratch.path))
        return "no scratch directory that uid " + std::to_string(kNobody) + " can reach";
      // Goes through the copy, the dropped privileges, the chdir and the exec, just as a real
      // unprivileged run does.
      const Outcome probe =
          RunChild({.program = "/bin/true", .dir = scratch.path, .unprivileged = true});
      if (probe.setup_failed) return probe.err;
      if (probe.exit_code != 0)
        return "/bin/true run as uid " + std::to_string(kNobody) + " failed";
      return std::string();
    } catch (const std::exception& error) {
      return std::string("no unprivileged run here: ") + error.what();
    }
  }();
  return why;
}

}  // namespace kora_test
