// Runs a built program in a child process under a fault of the test's
// choosing (its input, its output, a file-size limit, no privileges) and
// collects what it wrote and how it ended.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace badinput {

enum class Input { Empty, File, Closed, Directory };
enum class Output { Collect, ClosedReader, SlowReader, Full, File, Closed, ReaderStops };

struct Launch {
  std::string program;
  std::vector<std::string> args;  // after the program name
  std::filesystem::path dir;      // the working directory
  Input input = Input::Empty;
  std::filesystem::path input_file;  // for Input::File
  Output output = Output::Collect;
  std::filesystem::path output_file;  // for Output::File: created or emptied
  std::size_t reader_takes = 0;   // for Output::ReaderStops: bytes read before the reader goes
  bool merged = false;            // standard error into standard output
  bool stderr_closed = false;
  std::vector<int> ignored_signals;  // ignored when the program starts
  int signal = 0;                 // sent to the program `signal_after_us` after its start
  long signal_after_us = 0;
  std::optional<rlim_t> file_size_limit;
  bool unprivileged = false;      // when run by root: run as nobody, so permissions bite
  int timeout_seconds = 30;       // then the child is killed: a hang
};

struct Outcome {
  std::string out;                // standard output (empty for ClosedReader, Full, File and Closed)
  std::string err;
  int exit_code = -1;             // -1 when ended by a signal
  int signal = 0;
  bool hung = false;
};

Outcome RunChild(const Launch& launch);

// A fresh directory that an unprivileged child can reach, removed with the
// object whatever its permissions.
struct Scratch {
  std::filesystem::path path;
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void Write(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> Read(const std::string& name) const;
};

// Whether an unprivileged run can be had here (root, or already not root).
bool CanRunUnprivileged();

}  // namespace badinput
