// Compiles arbitrary script bytes in-process: any input must end in a summary
// or one of the compiler's stops, never in a crash, a hang or a leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fstream>
#include <iterator>
#include <vector>

#include "actions.h"
#include "driver.h"
#include "krb_image.h"
#include "parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(kora::kMaxScriptLength)) return -1;
  static const std::string output = "/tmp/kora_fuzz_" + std::to_string(getpid()) + ".KRB";
  auto c = std::make_unique<kora::Compile>();
  kora::LoadScriptText(*c, std::string_view(reinterpret_cast<const char*>(data), size));
  c->driver.InputPath = "FUZZ.KRS";
  c->driver.OutputPath = "FUZZ.KRB";
  c->driver.OutputFile = output;
  c->driver.OutputCreated = true;
  try {
    kora::InitNameTable(*c);
    int result = kora::ParseScript(*c);
    if (result < 0 && c->driver.ErrorCount != -result) __builtin_trap();
    if (result == 0) {
      // A file written without errors passes every check of the reader.
      std::ifstream in(output, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      krbdump::Image image;
      krbdump::Fault fault;
      if (!krbdump::ReadImage(bytes, image, fault)) __builtin_trap();
      // ... and every key in it can be written back in a script.
      std::vector<std::uint16_t> lost;
      (void)krbdump::DumpScript(image, &lost);
      if (!lost.empty()) __builtin_trap();
    }
  } catch (const kora::FatalStop&) {
  }
  unlink(output.c_str());
  return 0;
}
