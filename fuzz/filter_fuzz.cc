// Runs one filter's frame and line converter in-process on arbitrary input,
// fed in pieces of varying size, and checks the stream's frame: the
// signature first and the end record last, exactly once at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame.h"
#include "raw_io.h"

namespace {

const std::uint8_t* input;
std::size_t input_left;
std::size_t piece;
std::string output;

ssize_t FakeRead(int, void* buffer, std::size_t size) {
  std::size_t n = size < input_left ? size : input_left;
  if (piece != 0 && n > piece) n = piece;
  std::memcpy(buffer, input, n);
  input += n;
  input_left -= n;
  return static_cast<ssize_t>(n);
}

ssize_t FakeWrite(int, const void* buffer, std::size_t size) {
  output.append(static_cast<const char*>(buffer), size);
  return static_cast<ssize_t>(size);
}

// The frame keeps its one buffer for the life of the process; one buffer
// serves every run here.
void* StaticAlloc(std::size_t size) {
  static char buffer[64000];
  return size <= sizeof buffer ? buffer : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the input arrives: whole, or in small pieces.
  piece = data[0] % 8 == 0 ? 0 : data[0] % 64 + 1;
  input = data + 1;
  input_left = size - 1;
  output.clear();
  RawSys = RawSysTable{FakeRead, FakeWrite, StaticAlloc};
  int status = FilterMain();
  RawSys = DefaultRawSys;
  if (status != 0) __builtin_trap();
  if (output.size() < 11 || std::memcmp(output.data(), "HV#PIP#OK", 10) != 0 || output.back() != 0x7F) {
    __builtin_trap();
  }
  return 0;
}
