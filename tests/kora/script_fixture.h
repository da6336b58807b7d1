// Runs the parser over a script held in memory, the way the driver would
// after loading it, so tests need no files for the script itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>

#include "actions.h"
#include "compile.h"
#include "parser.h"

namespace kora {

inline void LoadScript(Compile& c, std::string_view text) {
  c.driver.ScriptText.assign(text.begin(), text.end());
  c.driver.ScriptText.push_back(kEndOfText);
  c.driver.InputPath = "T.KRS";
  c.driver.OutputPath = "T.KRB";
  c.driver.OutputFile = testing::TempDir() + "fixture_" + std::to_string(getpid()) + ".KRB";
  c.driver.OutputCreated = true;  // whatever the compile leaves is removed
  c.driver.LineNumber = 1;
  c.lexer.CurrentToken = Span{0, 0};
}

// Parses the text; returns the parse result, the printed lines in console.
inline int ParseText(Compile& c, std::string_view text) {
  LoadScript(c, text);
  InitNameTable(c);
  int result = ParseScript(c);
  unlink(c.driver.OutputFile.c_str());
  return result;
}

}  // namespace kora
