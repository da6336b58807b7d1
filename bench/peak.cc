// SPDX-License-Identifier: MIT
// bench_peak PROGRAM [ARG...]: runs the program with the same standard
// input and output and prints its peak resident memory in KiB on standard
// error, as measured by the kernel for that one process.
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_peak PROGRAM [ARG...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    // Without address randomisation the same program touches the same
    // pages on every run, so two peaks can be compared.
    personality(ADDR_NO_RANDOMIZE);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  std::fprintf(stderr, "peak_kib %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
