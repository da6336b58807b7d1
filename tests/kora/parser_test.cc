// SPDX-License-Identifier: MIT
#include "kora/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script_fixture.h"

namespace kora {
namespace {

using Trace = std::vector<std::pair<int, std::string>>;

Trace TraceOf(const std::string& script) {
  Compile c;
  Trace trace;
  c.parser.trace = &trace;
  ParseText(c, script);
  return trace;
}

// Actions run when the terminal after their rule is shifted, oldest first,
// and all of them see the token shifted last before that terminal.
TEST(ParseEngine, RunsLoggedActionsAtTheNextShift) {
  EXPECT_EQ((Trace{{7, "-"},          // CTRL - : when k is shifted
                   {2, "k"},          // first key: when "+" is shifted
                   {6, "b"},          // no modifiers for b: when ":" is shifted
                   {3, "b"},          // further key b
                   {12, "CursorUp"},  // the command name: when ";" is shifted
                   {10, "CursorUp"},
                   {1, ";"},    // the assignment: when <eof> is shifted
                   {0, ";"}}),  // the whole script
            TraceOf("CTRL-k + b : CursorUp;"));
  EXPECT_EQ((Trace{{6, "a"},
                   {2, "a"},
                   {12, "x"},
                   {10, "x"},
                   {1, ";"},
                   {6, "b"},
                   {2, "b"},
                   {12, "y"},
                   {10, "y"},
                   {1, ";"},
                   {0, ";"}}),
            TraceOf("a : x; b : y;"));
  EXPECT_EQ((Trace{{7, "-"}, {8, "-"}, {2, "x"}, {12, "y"}, {10, "y"}, {1, ";"}, {0, ";"}}),
            TraceOf("CTRL-ALT-x: y;"));
  EXPECT_EQ((Trace{{0, ""}}), TraceOf(" /* nothing */ "));
  EXPECT_EQ((Trace{{0, ";"}}), TraceOf("SCRIPT keys;"));
}

TEST(ParseEngine, ShiftWinsAfterCaretAndAt) {
  EXPECT_EQ(
      (Trace{{6, "a"}, {2, "a"}, {6, ":"}, {4, ":"}, {12, "y"}, {10, "y"}, {1, ";"}, {0, ";"}}),
      TraceOf("a+^::y;"));
  Compile c;
  EXPECT_EQ(1, ParseText(c, "a+@:CursorUp;"));
  EXPECT_EQ("Error T.KRS 1: Expected ':'.\n", Printed(c));  // the ":" was the key
}

TEST(ParseEngine, AcceptsOptionalSemicolonBeforeEnd) {
  for (const char* script :
       {"a : BEGIN CursorUp; CursorDown END;", "a : BEGIN CursorUp; CursorDown; END;",
        "MACRO m CursorUp; CursorDown END; MACRO n m END;"}) {
    Compile c;
    EXPECT_EQ(0, ParseText(c, script)) << script << Printed(c);
  }
}

std::string NestedBlocks(int depth) {
  std::string script = "a : ";
  for (int i = 0; i < depth; ++i) script += "BEGIN ";
  script += "CursorUp";
  for (int i = 0; i < depth; ++i) script += " END";
  return script + ";";
}

TEST(ParseEngine, StackHolds190NestedBlocksAndStopsAt191) {
  Compile ok;
  EXPECT_EQ(0, ParseText(ok, NestedBlocks(190)));
  Compile full;
  NameFiles(full);
  EXPECT_EQ(1, CompileText(full, NestedBlocks(191)));  // the stop's exit code
  ASSERT_EQ(1u, full.diagnostics.reported.size());
  EXPECT_TRUE(full.diagnostics.reported[0].fatal) << "no stop";
  EXPECT_EQ("Parser Stack Overflow.\n", Printed(full));
}

TEST(ParseEngine, ManyItemsKeepTheStackShallow) {
  std::string script;
  for (int i = 0; i < 2000; ++i)
    script += "MACRO m" + std::to_string(i) + " CursorUp; CursorDown END;\n";
  for (char prefix = 'a'; prefix <= 'j'; ++prefix) {
    for (char key = 'a'; key <= 'z'; ++key)
      script += std::string(1, prefix) + " + " + key + " : CursorUp;\n";
  }
  Compile c;
  EXPECT_EQ(0, ParseText(c, script)) << Printed(c).substr(0, 200);
  EXPECT_EQ(2000 + 10 * 26 + 1, c.lexer.LineNumber);
}

// One compile's state never leaks into the next one.
TEST(ParseEngine, RepeatedCompilesAreIndependent) {
  for (int i = 0; i < 200; ++i) {
    Compile c;
    ASSERT_EQ(1, ParseText(c, "a : CursorUp CursorDown;"));
    ASSERT_EQ("Error T.KRS 1: Unexpected 'CursorDown'.\n", Printed(c));
  }
}

}  // namespace
}  // namespace kora
