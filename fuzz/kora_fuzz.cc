// SPDX-License-Identifier: MIT
// Compiles arbitrary script bytes in-process, through the program's own way
// into a compile: any input must end in a summary or one of the compiler's
// stops, never in a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kora/compile.h"
#include "krb_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(kora::kMaxScriptLength)) return -1;
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = "FUZZ.KRS";
  c->driver.OutputPath = "FUZZ.KRB";
  c->driver.output = kora::KeepImage;
  kora::CompileText(*c, std::string_view(reinterpret_cast<const char*>(data), size));
  const int result = c->driver.parse_result;
  if (result < 0 && c->diagnostics.ErrorCount != -result) __builtin_trap();
  // A fatal stop leaves the result 0 but is reported.
  if (result == 0 && c->diagnostics.reported.empty()) {
    // An image kept without errors passes every check of the reader.
    krbdump::Image image;
    krbdump::Fault fault;
    if (!krbdump::ReadImage(c->driver.image, image, fault)) __builtin_trap();
    // ... and every key and every call in it can be written back in a script.
    std::vector<std::uint16_t> lost;
    std::vector<std::string> foreign;
    (void)krbdump::DumpScript(image, &lost, &foreign);
    if (!lost.empty() || !foreign.empty()) __builtin_trap();
  }
  return 0;
}
