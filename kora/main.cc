// SPDX-License-Identifier: MIT
// kora: compiles a key-binding and macro script into an editor
// configuration file.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "common/standard_streams.h"
#include "compile.h"

int main(int argc, char** argv) {
  // No file the compiler opens may take the number of a closed standard
  // descriptor and with it the messages.
  common::OpenClosedStandardStreams();
  // Past a file-size limit a write fails instead of ending the program, so
  // the failed write is reported and the old file stays.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto compile = std::make_unique<kora::Compile>();
  int code = kora::RunKora(*compile, args);
  // Messages that cannot all be written make a failed run, even when the
  // compile itself succeeded.
  common::StandardOutput messages("kora");
  if (!messages.Write(compile->diagnostics.console) && code == 0) code = 1;
  return code;
}
