// Runs the parser over a script held in memory, the way the driver would
// after loading it, so tests need no files for the script itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unistd.h>

#include "actions.h"
#include "compile.h"
#include "driver.h"
#include "parser.h"

namespace kora {

inline void LoadScript(Compile& c, std::string_view text) {
  LoadScriptText(c, text);
  c.driver.InputPath = "T.KRS";
  c.driver.OutputPath = "T.KRB";
  c.driver.OutputFile = testing::TempDir() + "fixture_" + std::to_string(getpid()) + ".KRB";
  c.driver.OutputCreated = true;  // whatever the compile leaves is removed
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
