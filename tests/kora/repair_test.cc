// SPDX-License-Identifier: MIT
#include "kora/repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "script_fixture.h"

namespace kora {
namespace {

struct RepairCase {
  std::string script;
  std::string console;
  int result;
};

// Built-in command names throughout, so each line is the repair's own.
const RepairCase kRepairs[] = {
    {"a : CursorUp", "Error T.KRS 1: Expected ';'.\n", 1},
    {"a : CursorUp CursorDown;", "Error T.KRS 1: Unexpected 'CursorDown'.\n", 1},
    {"a ; b : CursorUp;", "Error T.KRS 1: Expected '+'.\n", 1},
    {"SCRIPT 123; a : CursorUp;", "Error T.KRS 1: Expected '<identifier>'.\n", 1},
    {"a : ;", "Error T.KRS 1: Expected '<identifier>'.\n", 1},
    {"MACRO m CursorUp; CursorDown END", "Error T.KRS 1: Expected ';'.\n", 1},
    {"a : CursorUp;;", "Error T.KRS 1: Unexpected end of file.\n", -1},
    {"a : BEGIN CursorUp; CursorDown; CursorLeft;", "Error T.KRS 1: Unexpected end of file.\n", -1},
    // The lexer reports the open comment, then its <eof> is replaced by ";".
    {"a : CursorUp /* open",
     "Error T.KRS 1: Unexpected end of file.\nError T.KRS 1: Expected ';'.\n", 2},
    // Replacing the comment's <eof> with ";" ends at the real end of text;
    // its newlines are counted once.
    {"a : CursorUp /* \n\n",
     "Error T.KRS 3: Unexpected end of file.\nError T.KRS 3: Expected ';'.\n", 2},
    {"ctrl-alt-shift-ctrl-x: CursorUp;",
     "Error T.KRS 1: Unexpected 'ctrl'.\nError T.KRS 1: Unexpected '-'.\n", 2},
    // The message carries the line of the offending token.
    {"a : CursorUp\n\nb : CursorDown;", "Error T.KRS 3: Expected ';'.\n", 1},
    {"a+^:CursorUp;", "Error T.KRS 1: Expected ':'.\n", 1},  // the ":" was read as the key
    // An insertion makes the lexer read the offending token again, so its
    // lexical error is reported and counted twice (and 1e is no key).
    {"a : CursorUp\n1e+x : CursorDown;",
     "Error T.KRS 2: Invalid symbol '1e'\nError T.KRS 2: Expected ';'.\nError T.KRS 2: Invalid "
     "symbol '1e'\n"
     "Error T.KRS 2: Invalid key.\n",
     4},
    // Replacing <eof> by "<eof>" ends the parse; nothing after is read.
    {"= a : CursorUp;", "Error T.KRS 1: Unexpected '='.\n", 1},
    {"END", "Error T.KRS 1: Unexpected end of file.\n", -1},  // END is also a key
    {"#", "Error T.KRS 1: Unexpected token '#'.\n", 1},
};

TEST(Repair, ReportsOneChangePerSyntaxError) {
  for (const RepairCase& test : kRepairs) {
    Compile c;
    EXPECT_EQ(test.result, ParseText(c, test.script)) << test.script;
    EXPECT_EQ(test.console, Printed(c)) << test.script;
  }
}

TEST(Repair, FourthModifierRunsShiftActionOnce) {
  Compile c;
  std::vector<std::pair<int, std::string>> trace;
  c.parser.trace = &trace;
  ParseText(c, "ctrl-alt-shift-ctrl-x: CursorUp;");
  auto count = [&](int action) {
    return std::count_if(trace.begin(), trace.end(),
                         [&](const auto& step) { return step.first == action; });
  };
  EXPECT_EQ(1, count(7));
  EXPECT_EQ(1, count(8));
  EXPECT_EQ(1, count(9));
  EXPECT_EQ(1, count(2));
}

// Trials run silently and every repair leaves the parser able to go on, so
// even text made only of errors ends.
TEST(Repair, EndsOnTextMadeOfErrors) {
  const char* scripts[] = {
      ";;;;;;;;",  "::::++++^^^^@@@@", "BEGIN BEGIN END END", "(((((",      "a :", "MACRO",
      "'\"'\"\n'", "0x1g 1ex 1e+ .5e", "CTRL- ALT- SHIFT-",   "a + ^ + @ :"};
  for (const char* script : scripts) {
    Compile c;
    int result = ParseText(c, script);
    EXPECT_NE(0, result) << script;
    EXPECT_EQ(std::abs(result), c.diagnostics.ErrorCount) << script;
  }
}

}  // namespace
}  // namespace kora

namespace kora {
namespace {

// Random soups of the language's own pieces and stray bytes: every compile
// ends, counts each reported line as one error, and never reads outside
// the script.
TEST(Repair, RandomTextAlwaysEnds) {
  const char* pieces[] = {"a",    "CursorUp", "BEGIN", "END", "MACRO", "SCRIPT", "CTRL-",
                          "ALT-", "SHIFT-",   ":",     ";",   "+",     "^",      "@",
                          "(",    ")",        ",",     "'s'", "\"",    "12",     "0x1g",
                          "/*",   "*/",       "\n",    " ",   "#",     "=",      "1e+",
                          "F1",   "'",        "\\",    "{",   "[",     "."};
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string script;
    int length = static_cast<int>(next() % 40);
    for (int i = 0; i < length; ++i) script += pieces[next() % (sizeof pieces / sizeof *pieces)];
    Compile c;
    int result = ParseText(c, script);
    // A reported token may hold newlines (an unclosed comment), so count
    // the diagnostic lines by their start.
    int reports = 0;
    for (std::size_t at = 0; (at = Printed(c).find("Error T.KRS ", at)) != std::string::npos; ++at)
      ++reports;
    ASSERT_EQ(std::abs(result), c.diagnostics.ErrorCount) << script;
    ASSERT_EQ(reports, c.diagnostics.ErrorCount) << script;
  }
}

}  // namespace
}  // namespace kora
