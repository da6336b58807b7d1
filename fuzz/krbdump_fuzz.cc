// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a configuration file: a fault with its offset,
// or a script and a page, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "krb_html.h"
#include "krb_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  krbdump::Image image;
  krbdump::Fault fault;
  if (krbdump::ReadImage(bytes, image, fault)) {
    (void)krbdump::DumpScript(image);
    (void)krbdump::HtmlPage("FUZZ.KRB", image);
  } else if (fault.offset > size || fault.what.empty()) {
    __builtin_trap();
  }
  return 0;
}
