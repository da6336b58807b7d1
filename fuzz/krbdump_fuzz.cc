// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a configuration file: a fault with its offset,
// or a script and a page, never a crash. A script dumped whole (no binding
// left as a comment) compiles without an error, unless its file is too
// large.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compile.h"
#include "krb_html.h"
#include "krb_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  krbdump::Image image;
  krbdump::Fault fault;
  if (krbdump::ReadImage(bytes, image, fault)) {
    std::vector<std::uint16_t> lost;
    std::vector<std::string> foreign;
    const std::string script = krbdump::DumpScript(image, &lost, &foreign);
    (void)krbdump::HtmlPage("FUZZ.KRB", image);
    auto c = std::make_unique<kora::Compile>();
    c->driver.InputPath = "FUZZ.KRS";
    c->driver.OutputPath = "FUZZ.KRB";
    c->driver.output = kora::DiscardImage;
    kora::CompileText(*c, script);
    // A hand-made file may hold more than a script of the largest size
    // gives, or share codes the compiler writes once per binding.
    const bool whole = lost.empty() && foreign.empty() &&
                       script.size() <= static_cast<std::size_t>(kora::kMaxScriptLength);
    for (const kora::Diagnostic& d : c->diagnostics.reported) {
      if (whole && d.message != "Configuration file too large.") __builtin_trap();
    }
  } else if (fault.offset > size || fault.what.empty()) {
    __builtin_trap();
  }
  return 0;
}
