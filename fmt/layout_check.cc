// SPDX-License-Identifier: MIT
#include "layout_check.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "kora/compile.h"
#include "kora/driver.h"
#include "layout.h"

namespace layout {

namespace {

struct Compiled {
  bool clean = false;
  std::vector<std::uint8_t> image;
};

Compiled CompileToImage(std::string_view document) {
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = "CHECK.KRS";
  c->driver.OutputPath = "CHECK.KRB";
  c->driver.output = kora::KeepImage;
  const int code = kora::CompileText(*c, document);
  Compiled compiled;
  compiled.clean = code == 0 && c->diagnostics.ErrorCount == 0;
  compiled.image = std::move(c->driver.image);
  return compiled;
}

}  // namespace

std::string CheckPromises(std::string_view document) {
  const Result first = LayOut(document, "check.krs");
  const bool script = !document.empty() && document.size() <= 65520 &&
                      document.substr(0, document.find('\x1a')).find_first_not_of('\r') !=
                          std::string_view::npos;
  const Compiled before = script ? CompileToImage(document) : Compiled{};
  if (!before.clean) {
    if (first.outcome != Outcome::kNotCompiled) return "a script with errors was laid out";
    if (first.messages.empty()) return "a refused script without a message";
    return "";
  }
  if (first.outcome == Outcome::kNoRoom) return "";
  if (first.outcome != Outcome::kLaidOut) return "a clean script was refused: " + first.messages;
  if (first.text.size() > 65520) return "the layout is larger than a script";
  const Compiled after = CompileToImage(first.text);
  if (!after.clean) return "the laid-out script has errors";
  if (after.image != before.image) return "the laid-out script compiles to other bytes";
  const Result second = LayOut(first.text, "check.krs");
  if (second.outcome != Outcome::kLaidOut) return "the laid-out script was refused";
  if (second.text != first.text) return "a second layout changed the text";
  return "";
}

}  // namespace layout
