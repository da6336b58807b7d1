// SPDX-License-Identifier: MIT
// kora-lsp: serves the language server protocol on standard input and
// output until the client sends "exit" or closes the input.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/files.h"
#include "server.h"

namespace {

constexpr char kUsage[] =
    "Usage: kora-lsp [--help | --version]\n"
    "Serves the Language Server Protocol for Kora scripts (.krs) on standard\n"
    "input and output; an editor starts it and talks to it.\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view option = argv[1];
    if (argc == 2 && option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && option == "--version") {
      std::printf("%s %s\n", lsp::kServerName, lsp::kServerVersion);
      return 0;
    }
    std::fprintf(stderr, "kora-lsp: unknown argument '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  // A client that goes away must not kill the server in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);
  // A write that fails means the client is gone; the next read ends the loop.
  lsp::Server server([](std::string_view bytes) {
    [[maybe_unused]] bool written = common::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
  });
  char buffer[65536];
  while (!server.Finished()) {
    const long n = common::ReadSome(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    server.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  return server.ExitCode();
}
