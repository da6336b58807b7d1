// SPDX-License-Identifier: MIT
// Runs the compiler over a script held in memory, through the program's own
// way into a compile, so tests need no files for the script itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kora/actions.h"
#include "kora/compile.h"

namespace kora {

inline void NameFiles(Compile& c) {
  c.driver.InputPath = "T.KRS";
  c.driver.OutputPath = "T.KRB";
}

// Puts the text into the lexer for tests that drive single phases.
inline void LoadScript(Compile& c, std::string_view text) {
  LoadScriptText(c, text);
  NameFiles(c);
}

// What the compile printed without its summary line.
inline std::string Printed(const Compile& c) {
  std::string text = c.diagnostics.console;
  const std::size_t start = text.empty() ? std::string::npos : text.rfind('\n', text.size() - 2);
  const std::size_t line = start == std::string::npos ? 0 : start + 1;
  if (text.find(", No warnings, ", line) != std::string::npos) text.resize(line);
  return text;
}

// Compiles the text, the image kept in memory; returns the parse result
// (the error count, negated when the repair gave up).
inline int ParseText(Compile& c, std::string_view text) {
  NameFiles(c);
  CompileText(c, text);
  return c.driver.parse_result;
}

}  // namespace kora
