// msgview: prints a message stream from standard input as
// "file:line:col: text" lines, the form editors read as a list of errors.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "stream.h"

int main(int argc, char**) {
  // Past a file-size limit a write fails (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc != 1) {
    std::fputs("usage: msgview < stream\n", stderr);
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
