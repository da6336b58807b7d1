// SPDX-License-Identifier: MIT
#include "kora/diagnostics.h"
#include "kora/compile.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "common/printable.h"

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
  EXPECT_STREQ("Undefined symbol 'MYMACRO'.",
               FormatMessage(c.diagnostics, "Undefined symbol '%s'.", "myMacro"));
  EXPECT_STREQ("Invalid number '%s'.", FormatMessage(c.diagnostics, "Invalid number '%s'."));
  EXPECT_EQ(nullptr, FormatMessage(c.diagnostics, "Undefined symbol '%s'.", ""));
  std::string long_name(200, 'a');
  EXPECT_EQ(79u, std::string(FormatMessage(c.diagnostics, "%s", long_name.c_str())).size());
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

// A report's line put together in one piece, its head kept for the file,
// against the plain way: the template filled by FillTemplate, then "Error ",
// the name, the line number and the message, control bytes escaped. The
// texts come with and without control bytes, a byte 0, holes early and
// late, arguments that cut the message, and a name that changes between
// reports.
std::string PlainLine(const std::string& path, int line, const char* tmpl, const std::string& arg) {
  char message[160];
  const std::string argument = arg.substr(0, arg.find('\0'));
  FillTemplate(message, sizeof message, tmpl, argument.c_str());
  return "Error " + common::Printable(path) + " " + std::to_string(line) + ": " +
         common::Printable(message) + "\n";
}

TEST(ReportError, LinesAsThePlainWayPrintsThem) {
  const char* const templates[] = {"Unexpected '%s'.", "%s", "Expected %s here", "no hole",
                                   "%s%s and 100%"};
  const std::string arguments[] = {"+",          "",
                                   "x\ty",       std::string("a\0b", 3),
                                   "\x1b[31m",   std::string(200, 'k'),
                                   "\x7f\x01z",  std::string(150, 'q') + "\x02"};
  const std::string paths[] = {"KEYS.KRS", "dir/\x1bname.krs", "KEYS.KRS"};
  Compile c;
  std::string want;
  int line = 1;
  for (const std::string& path : paths) {
    c.driver.InputPath = path;
    for (const char* tmpl : templates) {
      for (const std::string& argument : arguments) {
        c.lexer.LineNumber = ++line;
        c.lexer.ScriptText.assign(argument.begin(), argument.end());
        ReportError(c, tmpl, Span{0, static_cast<std::uint32_t>(argument.size())});
        want += PlainLine(path, line, tmpl, argument);
      }
    }
  }
  EXPECT_EQ(want, c.diagnostics.console);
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

// Beside the printed lines, every report is kept with its line, its place
// in the script and its message as printed; fatal stops are marked.
TEST(ReportedList, KeepsLineSpanAndMessageOfEveryReport) {
  Compile c;
  c.driver.InputPath = "T.KRS";
  const std::string script = "a : CursorUp;\nb : x y;\n'open";
  EXPECT_EQ(1, CompileText(c, script));
  struct Expected {
    int line;
    std::string text;  // the reported span's text
    std::string message;
  };
  const Expected kReports[] = {
      {2, "y", "Unexpected 'y'."},
      {2, "x", "Undefined symbol 'X'."},  // at the token shifted before the action ran
      {3, "'open", "Unterminated string literal."},
      {3, "'open", "Unexpected ''open'."},
  };
  ASSERT_EQ(std::size(kReports), c.diagnostics.reported.size()) << c.diagnostics.console;
  std::string printed;
  for (std::size_t i = 0; i < std::size(kReports); ++i) {
    const Diagnostic& d = c.diagnostics.reported[i];
    EXPECT_EQ(kReports[i].line, d.line);
    ASSERT_TRUE(d.has_span);
    EXPECT_EQ(kReports[i].text, script.substr(d.span.start, d.span.end - d.span.start));
    EXPECT_EQ(kReports[i].message, d.message);
    EXPECT_FALSE(d.fatal);
    printed += "Error T.KRS " + std::to_string(d.line) + ": " + d.message + "\n";
  }
  EXPECT_EQ(printed, c.diagnostics.console.substr(0, printed.size()));
  EXPECT_EQ(c.diagnostics.ErrorCount, static_cast<int>(c.diagnostics.reported.size()));
}

TEST(ReportedList, FatalStopsAreReportedAtTheCurrentToken) {
  Compile c;
  c.driver.InputPath = "T.KRS";
  c.lexer.ScriptText = {'a', ' ', 'b', 26};
  c.lexer.CurrentToken = Span{2, 3};
  EXPECT_THROW(OutOfMemory(c), FatalStop);
  EXPECT_THROW(ParserStackOverflow(c), FatalStop);
  ASSERT_EQ(2u, c.diagnostics.reported.size());
  for (const Diagnostic& d : c.diagnostics.reported) {
    EXPECT_TRUE(d.fatal);
    EXPECT_TRUE(d.has_span);
    EXPECT_EQ(2u, d.span.start);
    EXPECT_EQ(3u, d.span.end);
  }
  EXPECT_EQ("Out of memory!", c.diagnostics.reported[0].message);
  EXPECT_EQ("Parser Stack Overflow.", c.diagnostics.reported[1].message);
}

// The printed line shows the control bytes of the script and of the file
// name as \ooo, after the message was cut to 159 characters; the list keeps
// the message as cut, raw, for programs that place it in the script.
TEST(ReportedList, KeepsRawTextWhereTheConsoleEscapes) {
  Compile c;
  c.driver.InputPath = "a\nb.KRS";
  c.lexer.LineNumber = 3;
  const std::string string = "\"\x1b]0;PWNED\x07\x1b[2J\"";
  const std::string script = string + " " + std::string(200, '\x01') + "\x1a";
  c.lexer.ScriptText.assign(script.begin(), script.end());
  const auto end = static_cast<std::uint32_t>(string.size());
  ReportError(c, "Unexpected '%s'.", Span{0, end});
  ReportError(c, "Unexpected token '%s'.", Span{end + 1, end + 201});
  ASSERT_EQ(2u, c.diagnostics.reported.size());
  EXPECT_EQ("Unexpected '\"\x1b]0;PWNED\x07\x1b[2J\"'.", c.diagnostics.reported[0].message);
  const std::string cut = "Unexpected token '" + std::string(159 - 18, '\x01');
  EXPECT_EQ(cut, c.diagnostics.reported[1].message);
  std::string escaped_run;
  for (int i = 0; i < 159 - 18; ++i) escaped_run += "\\001";
  EXPECT_EQ(
      "Error a\\012b.KRS 3: Unexpected '\"\\033]0;PWNED\\007\\033[2J\"'.\n"
      "Error a\\012b.KRS 3: Unexpected token '" +
          escaped_run + "\n",
      c.diagnostics.console);
}

}  // namespace
}  // namespace kora
