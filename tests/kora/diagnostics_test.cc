#include "compile.h"
#include "diagnostics.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

TEST(FillTemplate, FillsFirstHoleLiterallyAndCutsToBuffer) {
  char buffer[16];
  FillTemplate(buffer, sizeof buffer, "a '%s' %d %s", "x%sy");
  EXPECT_STREQ("a 'x%sy' %d %s", buffer);
  FillTemplate(buffer, sizeof buffer, "Undefined symbol '%s'.", "ABCDEFGH");
  EXPECT_STREQ("Undefined symbo", buffer);
  FillTemplate(buffer, sizeof buffer, "keep %s", nullptr);
  EXPECT_STREQ("keep %s", buffer);
}

TEST(FormatMessage, UpperCasesArgumentAndKeepsHoleWithoutOne) {
  Compile c;
  EXPECT_STREQ("Undefined symbol 'MYMACRO'.", FormatMessage(c, "Undefined symbol '%s'.", "myMacro"));
  EXPECT_STREQ("Invalid number '%s'.", FormatMessage(c, "Invalid number '%s'."));
  EXPECT_EQ(nullptr, FormatMessage(c, "Undefined symbol '%s'.", ""));
  std::string long_name(200, 'a');
  EXPECT_EQ(79u, std::string(FormatMessage(c, "%s", long_name.c_str())).size());
}

TEST(ReportError, PrintsLineWithSpanOrEof) {
  Compile c;
  c.driver.InputPath = "KEYS.KRS";
  c.lexer.LineNumber = 12;
  c.lexer.ScriptText = {'#', ' ', 'x', 26};
  ReportError(c, "Unexpected token '%s'.", Span{0, 1});
  ReportError(c, "Unexpected '%s'.", Span{3, 3});
  ReportError(c, "Unexpected end of file.");
  EXPECT_EQ(
      "Error KEYS.KRS 12: Unexpected token '#'.\n"
      "Error KEYS.KRS 12: Unexpected '<eof>'.\n"
      "Error KEYS.KRS 12: Unexpected end of file.\n",
      c.diagnostics.console);
}

TEST(FatalStops, ThrowWithExitCodeAndPrint) {
  Compile c;
  c.driver.InputPath = "T.KRS";
  try {
    OutOfMemory(c);
    FAIL();
  } catch (const FatalStop& stop) {
    EXPECT_EQ(1, stop.exit_code);
  }
  try {
    ParserStackOverflow(c);
    FAIL();
  } catch (const FatalStop& stop) {
    EXPECT_EQ(1, stop.exit_code);
  }
  EXPECT_EQ("Error T.KRS 1: Out of memory!\nParser Stack Overflow.\n", c.diagnostics.console);
}

}  // namespace
}  // namespace kora
