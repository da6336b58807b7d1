// SPDX-License-Identifier: MIT
// What the server publishes for a script: the compiler's messages at their
// tokens, and what only the server says.
#include <gtest/gtest.h>

#include "session.h"

namespace lsp::test {
namespace {

// Severities are the protocol's numbers, 1 for an error and 2 for a warning. The defaults let a
// plain error be written as message and range alone; a related range left null asserts that the
// diagnostic carries no related information.
struct Expected {
  std::string message;
  json range;
  int severity = 1;
  json related = nullptr;  // the range of the first related location, if any
};

// The script is an owned string because some cases are built by concatenation, which a pointer
// would outlive. The diagnostics are compared index by index, so they must be listed in the order
// the server publishes them.
struct DiagnosticCase {
  const char* name;
  std::string script;
  std::vector<Expected> diagnostics;
};

const std::string kBound = "The key sequence is bound here first.";

const DiagnosticCase kCases[] = {
    {"a clean script", "SCRIPT keys;\nCTRL-k + b : CursorUp;\n", {}},
    {"a lexical error at its token",
     "a : CursorUp;\n#\n",
     {{"Unexpected token '#'.", Range(1, 0, 1, 1)}}},
    {"an undefined name", "a : Nothing;\n", {{"Undefined symbol 'NOTHING'.", Range(0, 4, 0, 11)}}},
    {"a key bound twice points at the first binding",
     "a : CursorUp;\na : CursorDown;\n",
     {{"Redefinition of key.", Range(1, 0, 1, 1), 1, Range(0, 0, 0, 1)}}},
    {"the same code by another spelling",
     "ALT-% : CursorUp;\nALT-lfar : CursorDown;\n",
     {{"Redefinition of key.", Range(1, 4, 1, 8), 1, Range(0, 0, 0, 5)}}},
    {"a '^' form that makes the same code",
     "CTRL-k + ^x : CursorUp;\nCTRL-k + X : CursorDown;\n",
     {{"Redefinition of key.", Range(1, 9, 1, 10), 1, Range(0, 0, 0, 11)}}},
    {"an '@' form that makes the same code",
     "CTRL-k + @y : CursorUp;\nCTRL-k + y : CursorDown;\n",
     {{"Redefinition of key.", Range(1, 9, 1, 10), 1, Range(0, 0, 0, 11)}}},
    {"a bound key used as a prefix",
     "CTRL-k : CursorUp;\nCTRL-k + b : CursorDown;\n",
     {{"Redefinition of key.", Range(1, 5, 1, 6), 1, Range(0, 0, 0, 6)}}},
    {"an invalid key is named",
     "foo : CursorUp;\n",
     {{"Invalid key. 'foo' names no key.", Range(0, 0, 0, 3)}}},
    {"a comment opened inside a comment",
     "/* one\na : CursorUp; /* two */\nb : CursorDown;\n",
     {{"'/*' inside a comment: comments do not nest, the comment ends at the first '*/'.",
       Range(1, 14, 1, 16), 2, Range(0, 0, 0, 2)}}},
    {"a comment that meets the end",
     "a : CursorUp;\n/* x /* y\n",
     {{"Unexpected end of file.", Range(1, 0, 2, 0)},
      {"'/*' inside a comment: comments do not nest, the comment ends at the first '*/'.",
       Range(1, 5, 1, 7), 2, Range(1, 0, 1, 2)}}},
    {"a number parameter that loses its high bits",
     "a : GoToLine(65536);\nb : GoToLine(0x10005);\nc : GoToLine(65535);\n",
     {{"The number 65536 does not fit in 16 bits: the command gets 0.", Range(0, 13, 0, 18), 2},
      {"The number 0x10005 does not fit in 16 bits: the command gets 5.", Range(1, 13, 1, 20), 2}}},
    {"hexadecimal digits in either case",
     "a : GoToLine(0xaBcDe);\nb : GoToLine(0xFfFf);\n",
     {{"The number 0xaBcDe does not fit in 16 bits: the command gets 48350.", Range(0, 13, 0, 20),
       2}}},
    {"carriage returns are not the compiler's but keep the columns",
     "a : Bad;\r\nb : Worse;\r\n",
     {{"Undefined symbol 'BAD'.", Range(0, 4, 0, 7)},
      {"Undefined symbol 'WORSE'.", Range(1, 4, 1, 9)}}},
    {"columns count UTF-16 units",
     "/* \xC3\xA9\xF0\x9D\x84\x9E */ a : Bad;\n",
     {{"Undefined symbol 'BAD'.", Range(0, 14, 0, 17)}}},
    {"text behind a byte 26 is not the script's", "a : CursorUp;\x1a b : Bad;\n", {}},
    {"exhausted memory stops the compile with one error at its token",
     "a:" + std::string(32757, 'x') + ";b:" + std::string(32757, 'y') + ";",
     {{"Undefined symbol '" + std::string(61, 'X'), Range(0, 2, 0, 32759)},  // cut to 79 characters
      {"Out of memory!", Range(0, 65519, 0, 65520)}}},
    {"a full parse stack stops the compile with one error",
     "a : " +
         [] {
           // Each "BEGIN " is 6 characters and the first starts at column 4, so the 195th starts
           // at 4 + 194 * 6 = 1168. The 300 repeats go well past that point, so the error comes
           // from the depth and not from the end of the text.
           std::string deep;
           for (int i = 0; i < 300; ++i) deep += "BEGIN ";
           return deep;
         }(),
     {{"Parser Stack Overflow.", Range(0, 1168, 0, 1173)}}},  // the 195th BEGIN
};

// Every case opens the same URI in one session, so a result must depend on the new text alone and
// not on what the case before it left behind.
TEST(Diagnostics, AreTheCompilersAtTheirTokens) {
  Session s;
  s.Initialize();
  for (const DiagnosticCase& c : kCases) {
    const json diagnostics = s.Open("file:///work/keys.krs", c.script);
    // The count is asserted before any indexing, as the loop below reads one diagnostic for each
    // expected one. A mismatch ends the whole test, so later cases do not run.
    ASSERT_EQ(diagnostics.size(), c.diagnostics.size()) << c.name << ": " << diagnostics.dump();
    for (std::size_t i = 0; i < c.diagnostics.size(); ++i) {
      const json& got = diagnostics[i];
      const Expected& want = c.diagnostics[i];
      EXPECT_EQ(got["message"], want.message) << c.name;
      EXPECT_EQ(got["range"], want.range) << c.name << ": " << got.dump();
      EXPECT_EQ(got["severity"], want.severity) << c.name;
      EXPECT_EQ(got["source"], "kora") << c.name;
      // Absence is checked too, so a related location that turns up on an ordinary error fails the
      // case.
      if (want.related.is_null()) {
        EXPECT_FALSE(got.contains("relatedInformation")) << c.name << ": " << got.dump();
      } else {
        ASSERT_TRUE(got.contains("relatedInformation")) << c.name << ": " << got.dump();
        EXPECT_EQ(got["relatedInformation"][0]["location"]["range"], want.related) << c.name;
        EXPECT_EQ(got["relatedInformation"][0]["location"]["uri"], "file:///work/keys.krs")
            << c.name;
      }
    }
  }
}

// Tests both sides of the limit: 65520 bytes compile without a diagnostic, and one more space
// gives the size error alone.
TEST(Diagnostics, AScriptOverTheLimitIsOneErrorAtTheStart) {
  Session s;
  s.Initialize();
  // Filled with comment lines, the largest script compiles cleanly.
  std::string script;
  while (script.size() < 65520) script += "/* filler */\n";
  script.resize(65520 - 3);
  script += "*/\n";
  script.replace(0, 2, "/*");
  EXPECT_TRUE(s.Open("file:///work/big%20keys.krs", script).empty());
  const json diagnostics = s.Open("file:///work/big%20keys.krs", script + " ");
  ASSERT_EQ(diagnostics.size(), 1u);
  // The name in the message is the URI's last part with %20 decoded to a space and the letters in
  // upper case.
  EXPECT_EQ(diagnostics[0]["message"], "File BIG KEYS.KRS larger than 64K.");
  // The error belongs to no token, so its range is empty and sits at the start of the document.
  EXPECT_EQ(diagnostics[0]["range"], Range(0, 0, 0, 0));
}

// The name the messages give a document: the last part of its URI with its
// escapes decoded, in either case of hex digit, and in upper case.
TEST(Diagnostics, TheScriptsNameComesFromTheLastPartOfItsUri) {
  Session s;
  s.Initialize();
  // One byte over the limit, since the size error is a message that quotes the document's name.
  const std::string over_the_limit(65521, ' ');
  // The last part is taken before decoding, so a%2Fb.krs gives A/B.KRS and not B.KRS. A '%'
  // without two hex digits after it stays as written, and an empty last part gives SCRIPT.KRS.
  // Upper case touches ASCII letters only: the bytes of "é" come through unchanged.
  const struct {
    const char* uri;
    const char* name;
  } cases[] = {
      {"file:///work/keys.krs", "KEYS.KRS"},
      {"file:///work/a%2Fb.krs", "A/B.KRS"},
      {"file:///work/%7e%7E%4a%4A%2c.krs", "~~JJ,.KRS"},
      {"file:///work/%c3%A9t%C3%a9.krs", "\xC3\xA9T\xC3\xA9.KRS"},  // "é" in UTF-8
      {"file:///work/k%", "K%"},
      {"file:///work/k%4", "K%4"},
      {"file:///work/k%41", "KA"},
      {"file:///work/k%g1%1g", "K%G1%1G"},
      {"file:///work/", "SCRIPT.KRS"},
  };
  for (const auto& c : cases) {
    const json diagnostics = s.Open(c.uri, over_the_limit);
    ASSERT_EQ(diagnostics.size(), 1u) << c.uri;
    const std::string message = diagnostics[0]["message"];
    EXPECT_EQ(std::string("File ") + c.name + " larger than 64K.", message) << c.uri;
  }
}

// A message that quotes the script's quotes, backslashes and tabs reaches
// the client as their own JSON text.
TEST(Diagnostics, QuotesBackslashesAndTabsOfAMessage) {
  Session s;
  s.Initialize();
  // The quote on the second line is never closed. The script itself holds two backslashes and a
  // real tab, after C++ has read the literal.
  const json diagnostics =
      s.Open("file:///work/keys.krs", "a : CursorUp;\n\"x\\\\y\t: CursorUp;\n");
  std::vector<std::string> messages;
  for (const json& d : diagnostics) messages.push_back(d["message"]);
  // Comparing whole vectors checks count, order and text at once. The second message quotes the
  // line up to its end, without the line break.
  EXPECT_EQ((std::vector<std::string>{"Unterminated string literal.",
                                      "Unexpected '\"x\\\\y\t: CursorUp;'."}),
            messages);
}

// Positions count UTF-16 code units: one for a character of one to three
// UTF-8 bytes, two for one of four.
TEST(Diagnostics, PositionsAfterCharactersOfEveryLength) {
  Session s;
  s.Initialize();
  // The characters sit at the edges of the UTF-8 lengths: U+007F is the last of one byte, U+0080
  // and U+07FF the first and last of two, U+0800 and U+FFFF of three, U+10000 and U+10FFFF of
  // four. U+0FFF and U+1000 lie on either side of the change of lead byte from E0 to E1.
  const struct {
    const char* character;
    int units;
  } cases[] = {
      {"\x7F", 1},         {"\xC2\x80", 1},         {"\xDF\xBF", 1},
      {"\xE0\xA0\x80", 1}, {"\xE0\xBF\xBF", 1},     {"\xE1\x80\x80", 1},
      {"\xEF\xBF\xBF", 1}, {"\xF0\x90\x80\x80", 2}, {"\xF4\x8F\xBF\xBF", 2},
  };
  for (const auto& c : cases) {
    // "/* ", the character, " */ a : " and then the undefined name.
    const json diagnostics = s.Open("file:///work/keys.krs",
                                    std::string("/* ") + c.character + " */ a : nosuch;\n");
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    // The fixed text before the name is 3 + 8 = 11 units and "nosuch" is 6 long, so a two-unit
    // character puts the range at 13 to 19.
    EXPECT_EQ(diagnostics[0]["range"], Range(0, 11 + c.units, 0, 17 + c.units))
        << diagnostics.dump();
  }
}

}  // namespace
}  // namespace lsp::test
