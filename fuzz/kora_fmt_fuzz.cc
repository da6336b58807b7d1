// SPDX-License-Identifier: MIT
// Lays out arbitrary script bytes: a script that compiles without errors
// must compile to the same bytes once laid out, and a second layout must
// change nothing; anything else must be refused with a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "layout_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65521) return -1;
  const std::string broken =
      layout::CheckPromises(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "layout: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
