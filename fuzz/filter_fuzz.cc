// SPDX-License-Identifier: MIT
// Runs one filter's frame and converter in-process on arbitrary input, fed
// in pieces of varying size, and checks the stream around the records: the
// signature first and the end record last.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "converters.h"
#include "format/message_stream.h"
#include "support/fake_io.h"

// KORA_FUZZ_CONVERTER names the converter, one per target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the input arrives: whole, or in small pieces,
  // and whether reads and writes now and then would block.
  FakeIoOptions options;
  if (data[0] % 8 != 0) options.read_pieces = {static_cast<std::size_t>(data[0] % 64 + 1)};
  if (data[0] & 0x80) {
    options.read_eagain_every = 3;
    options.write_eagain_every = 2;
  }
  KORA_FUZZ_CONVERTER converter;
  FakeRun run = RunFake(
      converter, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), options);
  if (run.status != 0 || run.stray_waits != 0 || run.busy_retries != 0) __builtin_trap();
  const std::string& out = run.out;
  if (out.size() < kora::kStreamSignatureSize + 1 ||
      std::memcmp(out.data(), kora::kStreamSignature, kora::kStreamSignatureSize) != 0 ||
      static_cast<std::uint8_t>(out.back()) != kora::kMsgEnd) {
    __builtin_trap();
  }
  return 0;
}
