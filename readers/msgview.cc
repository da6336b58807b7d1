// SPDX-License-Identifier: MIT
// msgview: prints a message stream from standard input as lines that
// editors read as a list of errors.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/guarded_main.h"
#include "common/printable.h"
#include "common/standard_streams.h"
#include "common/version.h"
#include "stream.h"

namespace {

constexpr char kUsage[] =
    "usage: msgview < stream\n"
    "Prints a message stream (kora-stream(5)) as one line per message:\n"
    "  FILE:LINE:COLUMN: TEXT   a message at a line of a file\n"
    "  msgview: TEXT            a message of no file\n"
    "Options: --help (this text), --version.\n";
constexpr char kVersion[] = "msgview (Kora kit) " KORA_VERSION "\n";

int Run(int argc, char** argv) {
  // Past a file-size limit a write fails (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  common::StandardOutput out("msgview");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return out.Write(kUsage) ? 0 : 1;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return out.Write(kVersion) ? 0 : 1;
  if (argc != 1) {
    const bool option = argv[1][0] == '-' && argv[1][1] != 0;
    std::fprintf(stderr, "msgview: %s '%s'\n", option ? "unknown option" : "unexpected argument",
                 common::Printable(argv[1]).c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Each message is printed as soon as its record is complete, and reading
  // stops at the first fault: a stream that is no stream (/dev/zero, a
  // file of another kind) is refused after its first ten bytes. The lines
  // of one block of input leave together.
  msgview::StreamReader reader;
  std::string lines;
  const auto print = [&lines](const msgview::Message& message) {
    lines += msgview::FormatMessage(message);
    lines += '\n';
  };
  static char buffer[65536];
  int read_error = 0;
  for (;;) {
    const long n = common::ReadSome(0, buffer, sizeof buffer);
    if (n < 0) {
      read_error = errno;
      break;
    }
    const bool more =
        n > 0 &&
        msgview::StreamFeed(reader, std::string_view(buffer, static_cast<std::size_t>(n)), print);
    out.Write(lines);
    lines.clear();
    if (!more) break;
  }
  const bool written = !out.lost();
  if (read_error != 0) {
    std::fprintf(stderr, "msgview: reading standard input: %s\n", std::strerror(read_error));
    return 1;
  }
  if (!msgview::StreamEnd(reader)) {
    std::fprintf(stderr, "msgview: malformed stream at offset %zu: %s\n", reader.fault_offset,
                 reader.fault.c_str());
    return 1;
  }
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return common::RunGuarded("msgview", Run, argc, argv); }
