// SPDX-License-Identifier: MIT
// Stands in for the converter and records how it was started: every element of
// its argument vector, argv[0] included, in brackets on a line of its own,
// appended to argv.log in the current directory. It says "(bookmake)" on
// standard output so that a test sees where the converter's output falls.
#include <cstdio>

int main(int argc, char** argv) {
  std::FILE* log = std::fopen("argv.log", "a");
  if (log == nullptr) return 1;
  for (int i = 0; i < argc; ++i) std::fprintf(log, "[%s]\n", argv[i]);
  std::fclose(log);
  std::fputs("(bookmake)", stdout);
  return 0;
}
