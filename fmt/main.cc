// SPDX-License-Identifier: MIT
// kora-fmt: puts keymap scripts in their one layout, in place or from
// standard input to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/arguments.h"
#include "common/files.h"
#include "common/guarded_main.h"
#include "common/printable.h"
#include "common/safe_output.h"
#include "common/standard_streams.h"
#include "layout.h"

namespace {

constexpr char kUsage[] =
    "usage: kora-fmt [--check] [FILE...]\n"
    "       kora-fmt --help | --version\n"
    "Puts each keymap script FILE in its one layout, in place. Without a FILE,\n"
    "or for '-', reads standard input and writes standard output. With --check\n"
    "nothing is changed: the files that would change are named.\n";

// Exit codes.
constexpr int kDone = 0;
constexpr int kFailed = 1;  // a script with errors, a file that would change, a failed write
constexpr int kBadUsage = 2;

// The largest read: one byte past the largest script, so a larger one is
// seen as such.
constexpr std::size_t kReadLimit = 65521;

// Reads at most kReadLimit bytes; false on a read error.
bool ReadUpTo(int fd, std::string& bytes) {
  bytes.resize(kReadLimit);
  std::size_t got = 0;
  while (got < kReadLimit) {
    const ssize_t n = read(fd, bytes.data() + got, kReadLimit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

// Standard output, written whole whatever the descriptor is; a lost write
// is reported once and makes the exit code 1.
common::StandardOutput standard_output("kora-fmt");

void Put(std::string_view text) { standard_output.Write(text); }

std::string Line(std::string_view text) { return std::string(text) + "\n"; }

// Standard input to standard output. A script that cannot be laid out is
// written back as it came, so an editor filtering its text through the
// program never loses it.
int FromStandardInput(bool check) {
  std::string bytes;
  if (!ReadUpTo(0, bytes)) {
    std::fprintf(stderr, "kora-fmt: cannot read standard input: %s\n", std::strerror(errno));
    return kFailed;
  }
  const layout::Result result = layout::LayOut(bytes, "-");
  if (result.outcome != layout::Outcome::kLaidOut) {
    std::fputs(result.messages.c_str(), stderr);
    if (!check) Put(bytes);
    return kFailed;
  }
  int code = kDone;
  if (check) {
    if (result.text != bytes) {
      Put("-\n");
      code = kFailed;
    }
  } else {
    Put(result.text);
  }
  return code;
}

int FormatFile(const char* path, bool check) {
  const std::string shown = common::Printable(path);
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) close(fd);
    std::fprintf(stderr, "kora-fmt: %s: %s\n", shown.c_str(),
                 error != 0 ? std::strerror(error) : "not a regular file");
    return kFailed;
  }
  std::string bytes;
  const bool read_ok = ReadUpTo(fd, bytes);
  const std::optional<common::FileId> id = common::IdOfOpenFile(fd);
  close(fd);
  if (!read_ok) {
    std::fprintf(stderr, "kora-fmt: %s: %s\n", shown.c_str(), std::strerror(errno));
    return kFailed;
  }
  const layout::Result result = layout::LayOut(bytes, shown);
  if (result.outcome != layout::Outcome::kLaidOut) {
    // What the compiler prints goes where it prints it.
    Put(result.messages);
    return kFailed;
  }
  if (result.text == bytes) return kDone;
  if (check) {
    Put(Line(shown));
    return kFailed;
  }
  common::SafeOutput output;
  if (output.Prepare(path, ".kora-fmt-") != common::Prepared::Ready) {
    std::fprintf(stderr, "kora-fmt: %s: cannot replace the file: %s\n", shown.c_str(),
                 std::strerror(output.error()));
    return kFailed;
  }
  // The name must still hold the file that was read.
  if (!id || output.existing() != id) {
    output.Abort();
    std::fprintf(stderr, "kora-fmt: %s: the file changed while it was read; left as it is\n",
                 shown.c_str());
    return kFailed;
  }
  if (!output.Commit(result.text)) {
    std::fprintf(stderr, "kora-fmt: %s: cannot write the file: %s\n", shown.c_str(),
                 std::strerror(output.error()));
    return kFailed;
  }
  return kDone;
}

int Finish(int code) { return standard_output.lost() ? kFailed : code; }

int Run(int argc, char** argv) {
  common::OpenClosedStandardStreams();
  // Past a file-size limit a write fails (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const common::Arguments args = common::ReadArguments(argc, argv, {"--check"});
  if (const auto answer = common::AnswerStop(args, standard_output, "kora-fmt", kUsage)) return *answer;
  const bool check = args.Has("--check");
  std::vector<const char*> files = args.operands;
  if (files.empty()) files.push_back("-");
  int code = kDone;
  bool input_used = false;
  for (const char* file : files) {
    int one = kDone;
    if (std::strcmp(file, "-") == 0) {
      if (input_used) continue;  // standard input is read once
      input_used = true;
      one = FromStandardInput(check);
    } else {
      one = FormatFile(file, check);
    }
    if (one != kDone) code = one;
  }
  return Finish(code);
}

}  // namespace

int main(int argc, char** argv) { return common::RunGuarded("kora-fmt", Run, argc, argv); }
