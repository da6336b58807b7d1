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

// Pipe: a pipe that the test fills with `input_bytes` as fast as the child
// takes them; SlowWriter: the same in pieces of 97 bytes with pauses, so
// that the child often finds the pipe empty.
enum class Input { Empty, File, Closed, Directory, Pipe, SlowWriter };
enum class Output { Collect, ClosedReader, SlowReader, Full, File };

struct Launch {
  std::string program;
  std::vector<std::string> args;  // after the program name
  std::filesystem::path dir;      // the working directory
  Input input = Input::Empty;
  std::filesystem::path input_file;  // for Input::File
  std::string input_bytes;           // for Input::Pipe and Input::SlowWriter
  Output output = Output::Collect;
  std::filesystem::path output_file;  // for Output::File: created or emptied
  bool merged = false;            // standard error into standard output
  bool nonblocking = false;       // the child's ends of its input and output pipes are O_NONBLOCK
  std::optional<rlim_t> file_size_limit;
  std::optional<rlim_t> memory_limit;  // RLIMIT_AS, in bytes
  bool unprivileged = false;      // when run by root: run as nobody, so permissions bite
  int timeout_seconds = 30;       // then the child is killed: a hang
};

struct Outcome {
  std::string out;                // standard output (empty for ClosedReader, Full and File)
  std::string err;
  int exit_code = -1;             // -1 when ended by a signal
  int signal = 0;
  bool hung = false;
  std::size_t input_taken = 0;    // bytes of input_bytes that went into the pipe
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
