// krbdump: checks a configuration file and prints its bindings as a script
// that compiles to the same bindings.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "krb_image.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write fails (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc != 2) {
    std::fputs("usage: krbdump FILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "krbdump: %s: cannot open the file\n", argv[1]);
    return 1;
  }
  // read() turns a failing read (a directory, say) into badbit; reading
  // through stream iterators would let the exception out.
  std::vector<std::uint8_t> bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  if (in.bad()) {
    std::fprintf(stderr, "krbdump: %s: cannot read the file\n", argv[1]);
    return 1;
  }
  krbdump::Image image;
  krbdump::Fault fault;
  if (!krbdump::ReadImage(bytes, image, fault)) {
    std::fprintf(stderr, "krbdump: %s: offset %zu: %s\n", argv[1], fault.offset, fault.what.c_str());
    return 1;
  }
  std::string script = krbdump::DumpScript(image);
  std::fwrite(script.data(), 1, script.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
