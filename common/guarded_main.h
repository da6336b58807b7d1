// SPDX-License-Identifier: MIT
// A program's main that no exception leaves: what the heap cannot give, or
// any other failure thrown, becomes one message on standard error and exit
// code 1 instead of an abort.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

namespace common {

// Calls run(argc, argv) and returns its exit code; `program` names the
// program in the message.
inline int RunGuarded(const char* program, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  }
  return 1;
}

}  // namespace common
