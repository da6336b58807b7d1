// msgview: prints a message stream from standard input as lines that
// editors read as a list of errors.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "stream.h"

namespace {

constexpr char kUsage[] =
    "usage: msgview < stream\n"
    "Prints a message stream (kora-stream(5)) as one line per message:\n"
    "  FILE:LINE:COLUMN: TEXT   a message at a line of a file\n"
    "  msgview: TEXT            a message of no file\n"
    "Options: --help (this text), --version.\n";
constexpr char kVersion[] = "msgview (Kora kit) " KORA_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersion, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 1) {
    const bool option = argv[1][0] == '-' && argv[1][1] != 0;
    std::fprintf(stderr, "msgview: %s '%s'\n", option ? "unknown option" : "unexpected argument", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::perror("msgview: reading standard input");
      return 1;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  msgview::StreamResult result = msgview::ReadStream(bytes);
  for (const msgview::Message& message : result.messages) {
    std::string line = msgview::FormatMessage(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!result.ok) {
    std::fprintf(stderr, "msgview: malformed stream at offset %zu: %s\n", result.fault_offset, result.fault.c_str());
    return 1;
  }
  return written ? 0 : 1;
}
