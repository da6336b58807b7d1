// SPDX-License-Identifier: MIT
// The repair's fast search must decide exactly as the plain one, which runs
// every trial in order on copies of the stack. Each script here is compiled
// twice, once with each search, and everything is compared: every
// decision, every line printed, every diagnostic with its line and span,
// the parse result and the image. The scripts are random soups of the
// language's pieces, mutations of the example script, the benchmark's error
// patterns, nestings near the stack limit, and other trial lengths.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kora/compile.h"
#include "script_fixture.h"

namespace kora {
namespace {

struct Outcome {
  int result = 0;
  int errors = 0;
  std::string printed;
  std::vector<Diagnostic> reported;
  std::vector<std::uint8_t> image;
  std::vector<RepairDecision> decisions;
  bool remembered = false;  // whether the fast search decided at least once
};

Outcome Run(std::string_view text, bool plain, int trial_length) {
  auto c = std::make_unique<Compile>();
  Outcome out;
  c->repair.plain_search = plain;
  c->repair.TrialLength = trial_length;
  c->repair.decisions = &out.decisions;
  out.result = ParseText(*c, text);
  out.errors = c->diagnostics.ErrorCount;
  out.printed = Printed(*c);
  out.reported = c->diagnostics.reported;
  out.image = c->driver.image;
  for (const RememberedDecision& m : c->repair.remembered) out.remembered |= m.used;
  return out;
}

std::string Describe(const RepairDecision& d) {
  static const char* const kinds[] = {"give up", "insert", "replace", "delete"};
  return std::string(kinds[static_cast<int>(d.kind)]) + " " + std::to_string(d.terminal);
}

// Compiles with both searches and compares; true when the fast one decided.
bool ExpectSameDecisions(std::string_view text, int trial_length = kTrialLength) {
  const Outcome plain = Run(text, true, trial_length);
  const Outcome fast = Run(text, false, trial_length);
  const std::string where = "script: \"" + std::string(text.substr(0, 300)) + "\" trial length " +
                            std::to_string(trial_length);
  EXPECT_EQ(plain.decisions.size(), fast.decisions.size()) << where;
  for (std::size_t i = 0; i < plain.decisions.size() && i < fast.decisions.size(); ++i) {
    EXPECT_EQ(Describe(plain.decisions[i]), Describe(fast.decisions[i]))
        << "repair " << i << " of " << where;
  }
  EXPECT_FALSE(plain.remembered) << "the plain search used the fast one's memory: " << where;
  EXPECT_EQ(plain.result, fast.result) << where;
  EXPECT_EQ(plain.errors, fast.errors) << where;
  EXPECT_EQ(plain.printed, fast.printed) << where;
  EXPECT_EQ(plain.image, fast.image) << where;
  EXPECT_EQ(plain.reported.size(), fast.reported.size()) << where;
  for (std::size_t i = 0; i < plain.reported.size() && i < fast.reported.size(); ++i) {
    const Diagnostic& a = plain.reported[i];
    const Diagnostic& b = fast.reported[i];
    EXPECT_EQ(a.line, b.line) << where;
    EXPECT_EQ(a.has_span, b.has_span) << where;
    EXPECT_EQ(a.span.start, b.span.start) << where;
    EXPECT_EQ(a.span.end, b.span.end) << where;
    EXPECT_EQ(a.message, b.message) << where;
    EXPECT_EQ(a.fatal, b.fatal) << where;
  }
  return fast.remembered;
}

const char* const kPieces[] = {"a",
                               "x",
                               "CursorUp",
                               "InsertText",
                               "BEGIN",
                               "END",
                               "MACRO",
                               "SCRIPT",
                               "CTRL-",
                               "ALT-",
                               "SHIFT-",
                               "CTRL",
                               "ALT",
                               "SHIFT",
                               "-",
                               ":",
                               ";",
                               "+",
                               "^",
                               "@",
                               "(",
                               ")",
                               ",",
                               "'s'",
                               "''",
                               "\"t\"",
                               "\"",
                               "12",
                               "0x1g",
                               "/*",
                               "*/",
                               "\n",
                               " ",
                               "#",
                               "=",
                               "1e+",
                               "F1",
                               "'",
                               "\\",
                               "{",
                               "[",
                               ".",
                               "++++++++++++++",
                               "?",
                               "<",
                               ">",
                               "|",
                               "~",
                               "`",
                               "$",
                               "%",
                               "&",
                               "*",
                               "!",
                               "\x01",
                               "END;",
                               "x(1,2)",
                               "x(\"s\")",
                               ".5e"};

std::string Soup(std::mt19937& rng, int pieces) {
  std::string text;
  for (int i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

TEST(RepairSearch, TokenSoupsDecideAlike) {
  std::mt19937 rng(20261221);
  int fast = 0;
  for (int round = 0; round < 4000; ++round) {
    if (ExpectSameDecisions(Soup(rng, static_cast<int>(rng() % 60)))) ++fast;
    if (HasFailure()) return;
  }
  // Most soups have an error the fast search decides.
  EXPECT_GT(fast, 2000);
}

std::string ReadExample() {
  std::ifstream in(KORA_EXAMPLES "/default.krs", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Deletes, inserts, replaces and repeats stretches of a script.
std::string Mutate(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = rng() % text.size();
    const std::size_t length = std::min<std::size_t>(1 + rng() % 12, text.size() - at);
    switch (rng() % 4) {
      case 0:
        text.erase(at, length);
        break;
      case 1:
        text.insert(at, kPieces[rng() % std::size(kPieces)]);
        break;
      case 2:
        text.replace(at, length, kPieces[rng() % std::size(kPieces)]);
        break;
      default:
        text.insert(at, text.substr(at, length));
        break;
    }
  }
  return text;
}

TEST(RepairSearch, MutatedExampleDecidesAlike) {
  const std::string example = ReadExample();
  ASSERT_FALSE(example.empty());
  ExpectSameDecisions(example);
  std::mt19937 rng(1994);
  for (int round = 0; round < 400; ++round) {
    ExpectSameDecisions(Mutate(example, rng));
    if (HasFailure()) return;
  }
}

// The benchmark's patterns: the costliest one (an empty string where a key
// is wanted, again and again), the others it was chosen among, and a
// keymap in the benchmark's style with errors cut into it.
TEST(RepairSearch, BenchmarkPatternsDecideAlike) {
  const std::string repeated[] = {"''",    " END",     " BEGIN",  " MACRO", " x(", " + ", " 12 ",
                                  " 's' ", "CTRL- ''", " ALT- 1", " ; ",    ": ",  " ^ ", " @ @ "};
  const std::string prefixes[] = {"CTRL-", "a : ", "a + ", "MACRO m ", "a : BEGIN ", "a : x(", ""};
  for (const std::string& prefix : prefixes) {
    for (const std::string& unit : repeated) {
      for (int count : {1, 2, 7, 40}) {
        std::string text = prefix;
        for (int i = 0; i < count; ++i) text += unit;
        ExpectSameDecisions(text);
      }
    }
  }
  std::string keymap = "SCRIPT bench;\n";
  std::mt19937 rng(7);
  const char* const commands[] = {"CursorUp", "InsertText(\"if () {\\n}\")", "GoToLine(12)",
                                  "BEGIN Copy; Paste END"};
  for (int i = 0; i < 300; ++i) {
    keymap += (i % 3 == 0 ? "CTRL-" : i % 3 == 1 ? "ALT-SHIFT-" : "");
    keymap += static_cast<char>('a' + i % 26);
    keymap += i % 5 == 0 ? " + ^b" : "";
    keymap += " : ";
    keymap += commands[rng() % std::size(commands)];
    keymap += ";\n";
    if (i % 4 == 0) keymap += "MACRO m" + std::to_string(i) + " CursorUp; CursorDown; END;\n";
  }
  ExpectSameDecisions(keymap);
  for (int round = 0; round < 100; ++round) ExpectSameDecisions(Mutate(keymap, rng));
}

// A remembered decision holds for the same parser state and stack top only
// when the stack slots below that its trials read are the same too: here
// the same state after the same command name sits on a key assignment's
// ":" and on a macro's name, with the same tokens after it, and the two
// repairs differ.
TEST(RepairSearch, RememberedDecisionsLookBelowTheTop) {
  // The trials read the ten tokens after the error: the same in both.
  const std::string rest = " b : c; d : e; f : g; h : i;\n";
  const std::string in_macro = "MACRO m x y END;" + rest;
  const std::string in_key = "a : x y END;" + rest;
  for (const std::string& script :
       {in_macro + in_key, in_key + in_macro, in_macro + in_macro + in_key}) {
    ExpectSameDecisions(script);
  }
}

// Nested blocks bring the stack near its limit, where the fast search must
// leave the decision to the plain one, "Parser Stack Overflow." included.
TEST(RepairSearch, NestingsNearTheStackLimitDecideAlike) {
  const char* const tails[] = {"x; y z END", "x y",  "",        ";",
                               "CTRL- ''",   "x(1,", "END END", "x; END; END ''"};
  bool overflowed = false;
  for (int depth = 140; depth <= 200; ++depth) {
    for (const char* tail : tails) {
      std::string text = "a : ";
      for (int i = 0; i < depth; ++i) text += "BEGIN ";
      ExpectSameDecisions(text + tail);
      if (depth == 200 && !overflowed) {
        overflowed =
            kora::Run(text + tail, false, kTrialLength).printed.find("Parser Stack Overflow.") !=
            std::string::npos;
      }
    }
  }
  EXPECT_TRUE(overflowed) << "no nesting filled the stack";
}

// Deep nestings followed by runs of errors: past the depth where the tables
// bound the trials' growth the fast search runs every trial and watches the
// stack, and leaves the decision to the plain search where one would fill
// it. The runs reach the limit at every depth near it, over many lines.
TEST(RepairSearch, ErrorsDeepInTheStackDecideAlike) {
  std::mt19937 rng(185);
  const char* const units[] = {"+ ", "+", "BEGIN ", "'' ", "x ", ") ", "END ", "a : ", "\n"};
  for (int depth = 150; depth <= 197; ++depth) {
    std::string text = "a : ";
    for (int i = 0; i < depth; ++i) text += i % 9 == 0 ? "BEGIN\n" : "BEGIN ";
    std::string tail;
    for (int i = 0; i < 60; ++i) tail += units[rng() % std::size(units)];
    ExpectSameDecisions(text + tail);
    ExpectSameDecisions(text + std::string(40, '+'));
    if (HasFailure()) return;
  }
}

// The fast search handles trial lengths up to the usual one; the others go
// to the plain search.
TEST(RepairSearch, OtherTrialLengthsDecideAlike) {
  std::mt19937 rng(42);
  for (int length : {1, 2, 3, 5, 9, 11, 14}) {
    for (int round = 0; round < 300; ++round)
      ExpectSameDecisions(Soup(rng, static_cast<int>(rng() % 40)), length);
  }
}

}  // namespace
}  // namespace kora
