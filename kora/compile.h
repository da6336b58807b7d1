// SPDX-License-Identifier: MIT
// The state of one compile: every phase keeps its own plain struct, defined
// in its header, and one Compile owns them all, so a test can run any number
// of compiles in one process and nothing survives from one to the next.
#pragma once

#include "codegen.h"
#include "diagnostics.h"
#include "driver.h"
#include "keys.h"
#include "lexer.h"
#include "names.h"
#include "outline.h"
#include "parser.h"
#include "repair.h"

namespace kora {

struct Compile {
  Driver driver;
  Diagnostics diagnostics;
  Lexer lexer;
  Parser parser;
  Repair repair;
  NameTable names;
  KeyState keys;
  CodeGen code;
  // Set by a program that wants the outline of the compile; null (nothing
  // recorded) for the command line.
  Outline* outline = nullptr;
};

}  // namespace kora
