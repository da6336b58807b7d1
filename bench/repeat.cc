// SPDX-License-Identifier: MIT
// bench_repeat FILE BYTES: writes FILE again and again to standard output
// until BYTES bytes are out, so a long tool output needs no file on disk.
// It writes large blocks, so it moves bytes as fast as cat does.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_repeat FILE BYTES\n");
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::string sample;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) sample.append(chunk, n);
  std::fclose(in);
  if (sample.empty()) return 2;
  // A block of whole samples near 1 MiB: few system calls per MiB.
  std::string block;
  while (block.size() < (1u << 20)) block += sample;
  unsigned long long left = std::strtoull(argv[2], nullptr, 10);
  while (left > 0) {
    std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    const char* p = block.data();
    while (n > 0) {
      ssize_t w = write(1, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return 1;
      p += w;
      n -= static_cast<std::size_t>(w);
      left -= static_cast<unsigned long long>(w);
    }
  }
  return 0;
}
