// SPDX-License-Identifier: MIT
#include "kora/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

#include "script_fixture.h"

namespace kora {
namespace {

// Runs the lexer over short scripts and compares the terminals, spans, line numbers and error
// texts it delivers with expected ones. A test loads a script into a Compile, calls NextTerminal
// until kEof, and after each call reads the token's text through the lexer's CurrentToken span
// into ScriptText. Operator runs are also compared with a second, plainly written tokenizer on
// random texts. Two further tests look at the terminal table itself: its longest name and where
// its hash places names.
struct Token {
  int terminal;
  std::string text;
  bool operator==(const Token&) const = default;
};

// Found by gtest when it prints a failed comparison, so a mismatch shows tokens such as 31:'<' and
// not raw bytes.
std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << t.terminal << ":'" << t.text << "'";
}

struct LexCase {
  std::string script;
  std::vector<Token> tokens;  // up to, not including, the first <eof>
  std::string console;        // the lexical errors reported
};

// The numbers are terminals, that is, indexes into kTerminalNames. A run such as "=+" has no
// leading part that is a terminal name, so all of it is one token 2; in "<=" the leading "<" is a
// name, so it is cut off as 31 and the rest starts a new run. Characters that fit no token give a
// report for each unbroken run of them and no token.
const LexCase kLexCases[] = {
    {"script Script SCRIPT Scripts",
     {{7, "script"}, {7, "Script"}, {7, "SCRIPT"}, {1, "Scripts"}},
     ""},
    {"<=", {{31, "<"}, {2, "="}}, ""},
    {"-> +-", {{38, "-"}, {32, ">"}, {10, "+"}, {38, "-"}}, ""},
    {"=+", {{2, "=+"}}, ""},
    {"=++++++++++++++++++++ !", {{2, "=++++++++++++++++++++"}, {16, "!"}}, ""},
    {"+++++++++++++++=",
     {{10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {10, "+"},
      {2, "="}},
     ""},
    {"=/* x */", {{2, "=/*"}, {1, "x"}, {21, "*"}, {36, "/"}}, ""},
    {"a.b .5 1. 1.e5", {{1, "a"}, {34, "."}, {1, "b"}, {4, ".5"}, {4, "1."}, {4, "1.e5"}}, ""},
    {"12abc", {{4, "12"}, {1, "abc"}}, ""},
    {"0x1F 0x", {{4, "0x1F"}, {4, "0x"}}, ""},
    {"0x1G", {{4, "0x1"}, {1, "G"}}, "Error T.KRS 1: Invalid symbol '0x1'\n"},
    {"0X1F", {{4, "0"}, {1, "X1F"}}, ""},
    {"1ex", {{4, "1"}, {1, "ex"}}, "Error T.KRS 1: Invalid symbol '1'\n"},
    {"1e+x", {{4, "1e"}, {10, "+"}, {1, "x"}}, "Error T.KRS 1: Invalid symbol '1e'\n"},
    {"2E-3", {{4, "2E-3"}}, ""},
    {"a #$~` b \x80\xff",
     {{1, "a"}, {1, "b"}},
     "Error T.KRS 1: Unexpected token '#$~`'.\nError T.KRS 1: Unexpected token '\\200\xff'.\n"},
    {"'a\"b' \"a'b\" 'a\\'b'", {{5, "'a\"b'"}, {5, "\"a'b\""}, {5, "'a\\'b'"}}, ""},
    {"'a\\\\'\nx", {{5, "'a\\\\'"}, {1, "x"}}, "Error T.KRS 1: Unterminated string literal.\n"},
    {"\"open", {{5, "\"open"}}, "Error T.KRS 1: Unterminated string literal.\n"},
    {"/* a\nb\n */ x", {{1, "x"}}, ""},
    {"/* /* */ */", {{21, "*"}, {36, "/"}}, ""},
    {"/*/ x", {}, "Error T.KRS 1: Unexpected end of file.\n"},
    {"([{}]);,?",
     {{22, "("},
      {26, "["},
      {25, "{"},
      {24, "}"},
      {27, "]"},
      {23, ")"},
      {8, ";"},
      {33, ","},
      {35, "?"}},
     ""},
    {"ctrl-ALT-Shift-begin END macro",
     {{37, "ctrl"},
      {38, "-"},
      {39, "ALT"},
      {38, "-"},
      {40, "Shift"},
      {38, "-"},
      {41, "begin"},
      {13, "END"},
      {42, "macro"}},
     ""},
    {"!%&|\\<>.@^:",
     {{16, "!"},
      {19, "%"},
      {20, "&"},
      {28, "|"},
      {29, "\\"},
      {31, "<"},
      {32, ">"},
      {34, "."},
      {12, "@"},
      {11, "^"},
      {9, ":"}},
     ""},
    {std::string("a\tb\0c", 5), {{1, "a"}, {1, "b"}, {1, "c"}}, ""},
};

TEST(Lexer, DeliversTerminalsSpansAndLexicalErrors) {
  for (const LexCase& test : kLexCases) {
    Compile c;
    LoadScript(c, test.script);
    std::vector<Token> tokens;
    // The assignment sits in the condition so that the <eof> itself is not recorded, which is why
    // the tables leave it out.
    for (int terminal; (terminal = NextTerminal(c)) != kEof;) {
      // CurrentToken belongs to the lexer and changes with the next scan, so the text is copied
      // out before the loop goes on.
      const Span& t = c.lexer.CurrentToken;
      tokens.push_back({terminal, std::string(c.lexer.ScriptText.begin() + t.start,
                                              c.lexer.ScriptText.begin() + t.end)});
      // Ends the test if the lexer stops advancing; without it a scan that never reaches <eof>
      // would loop and fill memory.
      ASSERT_LT(tokens.size(), 100u) << test.script;
    }
    EXPECT_EQ(test.tokens, tokens) << test.script;
    EXPECT_EQ(test.console, Printed(c)) << test.script;
    // Each report ends in one newline, so the newlines in the expected console text give the
    // expected ErrorCount.
    EXPECT_EQ(static_cast<int>(test.console.empty()
                                   ? 0
                                   : std::count(test.console.begin(), test.console.end(), '\n')),
              c.diagnostics.ErrorCount)
        << test.script;
  }
}

TEST(Lexer, CountsLinesAndStaysAtEndOfText) {
  Compile c;
  // The text has seven lines: "a" is on 1, the closed comment runs from 2 to 4, the open string
  // follows it on 4, "b" is on 5, and two newlines inside the open comment lead to 7.
  LoadScript(c, "a\n/* \n\n */ 'x\nb /* open\n\n");
  std::vector<int> lines;
  while (NextTerminal(c) != kEof) lines.push_back(c.lexer.LineNumber);
  EXPECT_EQ((std::vector<int>{1, 4, 5}), lines);
  EXPECT_EQ(7, c.lexer.LineNumber);
  EXPECT_EQ(
      "Error T.KRS 4: Unterminated string literal.\n"
      "Error T.KRS 7: Unexpected end of file.\n",
      Printed(c));
  // The unclosed comment's <eof> spans from its opening; every later scan
  // gives an empty <eof> at the end-of-text byte, without a report.
  EXPECT_EQ('/', c.lexer.ScriptText[c.lexer.CurrentToken.start]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kEof, NextTerminal(c));
    EXPECT_EQ(c.lexer.CurrentToken.start, c.lexer.CurrentToken.end);
    EXPECT_EQ(kEndOfText, c.lexer.ScriptText[c.lexer.CurrentToken.start]);
  }
  // Still the two errors from the first pass: the three extra scans at the end of the text added
  // none.
  EXPECT_EQ(2, c.diagnostics.ErrorCount);
}

TEST(Lexer, SilentWhenNotReporting) {
  Compile c;
  LoadScript(c, "### \x01\x02 0x1g 'open");
  // Switched off before the first scan. The malformed number and the open string would each be
  // reported otherwise, as the cases above show, and would raise ErrorCount.
  c.parser.Reporting = false;
  while (NextTerminal(c) != kEof) {
  }
  EXPECT_EQ("", Printed(c));
  EXPECT_EQ(0, c.diagnostics.ErrorCount);
}

TEST(TerminalTable, NoNameIsLongerThanTheLongestOperatorPrefixTried) {
  std::size_t longest = 0;
  // Takes the maximum over all names, words included. The constant has to follow the table: a
  // longer name added without raising it fails here.
  for (const char* name : kTerminalNames) longest = std::max(longest, std::string(name).size());
  EXPECT_EQ(kLongestTerminalName, longest);
}

// A long operator run costs the same per token as a short one: a script of
// "+" runs ends at once, and a run of no terminal is one token however long.
TEST(Lexer, LongOperatorRuns) {
  Compile c;
  LoadScript(c, "a" + std::string(65000, '+') + " =" + std::string(40, '+') + " b");
  int pluses = 0;
  int terminal;
  // Stops at the first terminal that is neither an identifier nor a plus. That is the "=" run,
  // which stays in CurrentToken for the checks after the loop.
  while ((terminal = NextTerminal(c)) == kIdentifier || terminal == kPlus)
    pluses += terminal == kPlus;
  EXPECT_EQ(65000, pluses);
  EXPECT_EQ(kOperator, terminal);
  // The "=" and the 40 pluses behind it form one token, since neither "=" nor any longer leading
  // part is a terminal name.
  EXPECT_EQ(41u, c.lexer.CurrentToken.end - c.lexer.CurrentToken.start);
  EXPECT_EQ(kIdentifier, NextTerminal(c));
}

TEST(TerminalTable, HashesIgnoringCaseWithLinearProbing) {
  Compile c;
  LoadScript(c, "");
  int filled = 0;
  // A slot holds a terminal number, or -1 when empty. As many filled slots as terminals means that
  // no name displaced another.
  for (int slot : kTerminalTable.slots) filled += slot != -1;
  EXPECT_EQ(kTerminalCount, filled);
  EXPECT_EQ(kEndKeyword, kTerminalTable.slots[139]);  // "END": 311 % 172
  EXPECT_EQ(kIdentifier, kTerminalTable.slots[149]);
  // The lowered letters give 97 + 108 + 116 = 321, and 321 % 172 = 149. That slot is taken by
  // kIdentifier, so probing moves on to 150.
  EXPECT_EQ(kAlt, kTerminalTable.slots[150]);  // "ALT" also hashes to 149
}

// An operator run becomes the longest leading part of it that is a terminal
// name, then the rest is read on; a run none of whose leading parts is one is
// one unknown operator, however long. The lexer reads only as far into a run
// as a terminal name of operator characters can reach: here it is held to
// that rule written plainly, trying every length of the whole run, on random
// texts of operator characters, blanks and words.
const std::string kOperatorChars = "+-*/%|!^&<=>:.@\\";

// Compares exactly, letter case included, which is enough for operator characters. Returns -1 when
// no name matches.
int TerminalNamed(const std::string& text) {
  for (int t = 0; t < kTerminalCount; ++t)
    if (text == kTerminalNames[t]) return t;
  return -1;
}

// The reference tokenizer. The text may hold only blanks, the letter "a" and characters of
// kOperatorChars; with another character the operator branch would find an empty run and never
// advance.
std::vector<Token> PlainTokens(const std::string& text) {
  std::vector<Token> tokens;
  for (std::size_t p = 0; p < text.size();) {
    if (text[p] == ' ') {
      ++p;
    } else if (text[p] == 'a') {
      const std::size_t end = text.find_first_not_of('a', p);
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      tokens.push_back({kIdentifier, text.substr(p, stop - p)});
      p = stop;
    } else {
      std::size_t run = text.find_first_not_of(kOperatorChars, p);
      if (run == std::string::npos) run = text.size();
      // Tries the whole run first and drops one character at a time from its end. For "<=+" the
      // parts "<=+" and "<=" fail and "<" matches; the next pass then starts at "=+", where
      // nothing matches and length reaches 0.
      std::size_t length = run - p;
      while (length > 0 && TerminalNamed(text.substr(p, length)) < 0) --length;
      if (length == 0) {
        tokens.push_back({kOperator, text.substr(p, run - p)});
        p = run;
      } else {
        tokens.push_back({TerminalNamed(text.substr(p, length)), text.substr(p, length)});
        p += length;
      }
    }
  }
  return tokens;
}

TEST(OperatorRuns, CutAsTheLongestTerminalNameAmongAllLeadingParts) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(1994);
  // Blanks and "a" are listed twice, giving each 2 chances in 20, so that runs are broken up often
  // enough.
  const std::string alphabet = kOperatorChars + "  aa";
  for (int round = 0; round < 3000; ++round) {
    std::string text(1 + rng() % 60, ' ');
    for (char& ch : text) ch = alphabet[rng() % alphabet.size()];
    // Every seventh round ends in up to 39 copies of one operator character, to reach runs longer
    // than the random mix tends to give.
    if (round % 7 == 0) text += std::string(rng() % 40, alphabet[rng() % kOperatorChars.size()]);
    if (text.find("/*") != std::string::npos) continue;  // a comment, read elsewhere
    Compile c;
    LoadScript(c, text);
    std::vector<Token> tokens;
    for (int terminal; (terminal = NextTerminal(c)) != kEof;) {
      const Span& t = c.lexer.CurrentToken;
      tokens.push_back({terminal, std::string(c.lexer.ScriptText.begin() + t.start,
                                              c.lexer.ScriptText.begin() + t.end)});
      // A text has at most 60 + 39 = 99 characters, so 200 tokens can only mean that the lexer is
      // not advancing.
      ASSERT_LT(tokens.size(), 200u) << text;
    }
    ASSERT_EQ(PlainTokens(text), tokens) << text;
  }
}

}  // namespace
}  // namespace kora
