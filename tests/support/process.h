// SPDX-License-Identifier: MIT
// Runs a program, or a piece of the test itself, in a child process under
// conditions of the test's choosing (its input, its output, a file-size
// limit, its environment, its argument vector, no privileges, a deadline)
// and collects what it wrote and how it ended.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kora_test {

enum class Input {
  Empty,      // /dev/null
  File,       // input_file
  Closed,     // no standard input at all
  Directory,  // the working directory, opened for reading
  Feed,       // a pipe that `feed` writes
};

enum class Output {
  Collect,       // into Outcome::out
  Count,         // read and counted (out_size, last_byte), not kept
  ClosedReader,  // a pipe whose reading end is closed before the start
  SlowReader,    // a small pipe, read in small pieces with pauses
  Full,          // /dev/full
  File,          // output_file, created or emptied
  Closed,        // no standard output at all
  ReaderStops,   // a pipe whose reader goes after `reader_takes` bytes
};

struct Launch {
  std::string program{};               // the file to execute
  std::vector<std::string> args{};     // after argv[0]
  std::optional<std::string> argv0{};  // unset: the program's path
  bool no_argv = false;                // an empty argument vector, without argv[0]
  std::filesystem::path dir{};         // the working directory; empty: this process's
  Input input = Input::Empty;
  std::filesystem::path input_file{};  // for Input::File
  // For Input::Feed: writes the child's standard input to `fd` (a pipe),
  // which is closed when it returns. `child` is the running child's id.
  std::function<void(int fd, pid_t child)> feed{};
  Output output = Output::Collect;
  std::filesystem::path output_file{};  // for Output::File
  std::size_t reader_takes = 0;         // for Output::ReaderStops
  bool merged = false;                  // standard error into standard output, in order
  bool stderr_closed = false;           // no standard error at all
  std::vector<int> ignored_signals{};   // ignored when the program starts
  int signal = 0;                       // sent to the program `signal_after_us` after its start
  long signal_after_us = 0;
  // The child's ends of a Feed input pipe and of an output pipe are
  // O_NONBLOCK, so that its reads and writes may fail with EAGAIN.
  bool nonblocking = false;
  std::optional<rlim_t> file_size_limit{};
  std::optional<rlim_t> memory_limit{};  // RLIMIT_AS, in bytes
  // When run by root: run as the unprivileged user 65534, so that
  // permissions bite. The program is then run from a copy in a directory
  // that user can reach; `dir` must be reachable too (ScratchDir::Reach).
  bool unprivileged = false;
  std::optional<std::vector<std::string>> environment{};  // "NAME=value"; unset: this process's
  // Run in the child instead of a program; its result is the exit code.
  // What it writes to standard output and error is collected as a
  // program's would be.
  std::function<int()> body{};
  int timeout_seconds = 30;  // then the child is killed: a hang
};

struct Outcome {
  std::string out{};         // standard output, for Output::Collect (and merged error)
  std::string err{};         // standard error, or why the child could not be started
  std::size_t out_size = 0;  // bytes read from standard output
  char last_byte = 0;        // the last of them
  int status = 0;            // as from waitpid
  int exit_code = -1;        // -1 when ended by a signal
  int signal = 0;
  bool hung = false;          // killed at the deadline
  bool setup_failed = false;  // the child could not be prepared or started; err says why
};

Outcome RunChild(const Launch& launch);

// Whether this build runs under the address sanitizer, whose programs
// reserve terabytes of address space at start: a memory limit cannot be
// set for them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

// A feed for Input::Feed that writes `bytes`: at once, or as a slow writer
// in pieces of 97 bytes with pauses, so that the child often finds its input
// empty. `taken`, when given, counts the bytes that went into the pipe (a
// child that ends before it has read its input takes fewer); it must
// outlive the run.
std::function<void(int fd, pid_t child)> FeedBytes(std::string bytes, bool slow = false,
                                                   std::size_t* taken = nullptr);

// Why a child cannot be run unprivileged here, or empty when it can (as
// root, or when this process is not root at all).
std::string NoUnprivilegedRun();
inline bool CanRunUnprivileged() { return NoUnprivilegedRun().empty(); }

}  // namespace kora_test
