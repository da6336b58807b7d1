// SPDX-License-Identifier: MIT
// The short cuts of the semantic actions and the lexer, each held to the
// plain way it replaces: PushName's memory of names it has seen against
// InternName, SymbolAt against LookupSymbol of the pooled name, the lexer's
// terminal short cuts against a search of the terminal names and its
// comment skipping against a scan byte by byte, the calls written in place
// against the byte layout built item by item, and macro bodies copied
// straight from the code store against the body itself.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "backend_fixture.h"
#include "common/ascii.h"
#include "kora/actions.h"
#include "kora/compile.h"
#include "kora/lexer.h"
#include "kora/names.h"
#include "script_fixture.h"

namespace kora {
namespace {

// Names that catch a memory keyed wrongly: the same letters in other
// cases, tails of longer names, prefixes, zero bytes, built-in names.
std::vector<std::string> MixedNames(std::mt19937& rng, int count) {
  const char* const seeds[] = {"CursorUp", "cursorup",   "CURSORUP",   "orUp",    "Up",   "up",
                               "Cursor",   "InsertText", "insertTEXT", "Text",    "m1",   "M1",
                               "mM",       "a",          "A",          "SetMark", "Mark", "ark"};
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name = seeds[rng() % std::size(seeds)];
    switch (rng() % 5) {
      case 0:
        name += std::to_string(rng() % 40);
        break;
      case 1:
        for (char& ch : name)
          ch = rng() % 2 ? common::AsciiLower(ch) : static_cast<char>(ch & ~0x20);
        break;
      case 2:
        name = name.substr(rng() % name.size());
        break;
      case 3:
        name.insert(rng() % (name.size() + 1), std::string(1, '\0'));
        break;
      default:
        break;
    }
    names.push_back(name);
  }
  return names;
}

std::unique_ptr<Compile> NewNameTable() {
  auto c = std::make_unique<Compile>();
  InitNameTable(c->names);
  return c;
}

std::string PoolBytes(const Compile& c) {
  return std::string(reinterpret_cast<const char*>(c.names.NamePool.block.data()),
                     c.names.NamePool.used);
}

TEST(ActionEquivalence, PushNameGivesInternNamesOffsets) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    auto pushed = NewNameTable();
    auto interned = NewNameTable();
    // Enough names to make both tables grow.
    for (const std::string& name : MixedNames(rng, 1500)) {
      ASSERT_EQ(InternName(interned->names, OutOfMemoryStop(*interned), name),
                PushName(pushed->names, OutOfMemoryStop(*pushed), name))
          << name;
      PopName(pushed->names);
    }
    EXPECT_EQ(PoolBytes(*interned), PoolBytes(*pushed));
  }
}

// A symbol as a position in the symbol records, so two tables compare.
long SymbolIndex(const Compile& c, const Symbol* symbol) {
  for (std::size_t i = 0; i < c.names.symbols.size(); ++i) {
    if (&c.names.symbols[i] == symbol) return static_cast<long>(i);
  }
  return -1;
}

TEST(ActionEquivalence, SymbolAtIsLookupSymbolOfThePooledName) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    auto remembered = NewNameTable();
    auto looked_up = NewNameTable();
    for (const std::string& name : MixedNames(rng, 600)) {
      const std::uint16_t a = PushName(remembered->names, OutOfMemoryStop(*remembered), name);
      const std::uint16_t b = PushName(looked_up->names, OutOfMemoryStop(*looked_up), name);
      ASSERT_EQ(a, b);
      Symbol* s =
          SymbolAt(remembered->names, OutOfMemoryStop(*remembered), PopName(remembered->names));
      Symbol* t = LookupSymbol(looked_up->names, OutOfMemoryStop(*looked_up),
                               PoolName(looked_up->names, PopName(looked_up->names)));
      ASSERT_EQ(SymbolIndex(*looked_up, t), SymbolIndex(*remembered, s)) << name;
      // Defining a name changes its symbol, not which symbol it is.
      if (rng() % 4 == 0) {
        DefineCode(*s, static_cast<std::uint16_t>(round));
        DefineCode(*t, static_cast<std::uint16_t>(round));
      }
      if (rng() % 8 == 0) {
        NewBinding(remembered->names);
        NewBinding(looked_up->names);
      }
    }
    ASSERT_EQ(looked_up->names.symbols.size(), remembered->names.symbols.size());
    for (std::size_t i = 0; i < remembered->names.symbols.size(); ++i) {
      EXPECT_EQ(looked_up->names.symbols[i].name, remembered->names.symbols[i].name);
      EXPECT_EQ(looked_up->names.symbols[i].kind, remembered->names.symbols[i].kind);
      EXPECT_EQ(looked_up->names.symbols[i].value, remembered->names.symbols[i].value);
    }
    EXPECT_EQ(PoolBytes(*looked_up), PoolBytes(*remembered));
  }
}

// The terminal a token is by the names alone: the identifier or the
// operator's first byte compared without case with every terminal name.
int NamedTerminal(std::string_view word, int fallback) {
  for (int t = 0; t < kTerminalCount; ++t) {
    std::string_view name = kTerminalNames[t];
    if (name.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = common::AsciiLower(name[i]) == common::AsciiLower(word[i]);
    if (same) return t;
  }
  return fallback;
}

int FirstTerminal(std::string_view text) {
  Compile c;
  LoadScript(c, text);
  c.parser.Reporting = false;
  return NextTerminal(c);
}

TEST(ActionEquivalence, TerminalShortCutsAgreeWithTheNames) {
  std::vector<std::string> words;
  for (const char* name : kTerminalNames) {
    std::string word = name;
    if (!common::IsAsciiLetter(static_cast<unsigned char>(word[0]))) continue;
    words.push_back(word);
    for (char& ch : word) ch = common::AsciiLower(ch);
    words.push_back(word);
    word[0] = static_cast<char>(word[0] & ~0x20);
    words.push_back(word);
    words.push_back(word + "x");
    words.push_back(word.substr(1));
    words.push_back(word.substr(0, word.size() - 1));
  }
  for (const char* word :
       {"a", "Z", "CursorUp", "e", "en", "ENDX", "ctr", "alt1", "_", "SCRIPTS", "m"})
    words.push_back(word);
  for (const std::string& word : words) {
    EXPECT_EQ(NamedTerminal(word, kIdentifier), FirstTerminal(word)) << word;
  }
  // Every byte that starts an operator or punctuator token on its own.
  const std::string operators = "+-*/%|!^&<=>:.@\\";
  const std::string punctuators = "([{}]);,?";
  for (char ch : operators) {
    EXPECT_EQ(NamedTerminal(std::string(1, ch), kOperator), FirstTerminal(std::string(1, ch) + " "))
        << ch;
  }
  for (char ch : punctuators) {
    EXPECT_EQ(NamedTerminal(std::string(1, ch), kPunctuator),
              FirstTerminal(std::string(1, ch) + " "))
        << ch;
  }
  // In a run of operator characters only a one-byte start can be a name.
  for (char a : operators) {
    for (char b : operators) {
      if (a == '/' && b == '*') continue;  // a comment
      const std::string run{a, b};
      EXPECT_EQ(NamedTerminal(std::string(1, a), kOperator), FirstTerminal(run + " ")) << run;
    }
  }
}

// Comments are skipped from star to star: the token after one, and the line
// it is on, are those of a scan byte by byte.
TEST(ActionEquivalence, CommentsSkippedFromStarToStarAsByteByByte) {
  std::mt19937 rng(3);
  const char* const pieces[] = {"*", "/", "\n", "**", "*/", "/*", "x", " ", "**/", "\n\n", "*\n/"};
  for (int round = 0; round < 3000; ++round) {
    std::string text = "/*";
    const int count = static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
    if (rng() % 3 != 0) text += "*/";
    text += rng() % 2 ? " a" : "";
    // The scan byte by byte: blanks and whole comments skipped, up to the
    // next token or into a comment that the text ends in.
    std::size_t next = 0;
    int lines = 1;
    bool open = false;
    for (;;) {
      while (next < text.size() && (text[next] == ' ' || text[next] == '\n'))
        lines += text[next++] == '\n';
      if (next + 1 >= text.size() || text[next] != '/' || text[next + 1] != '*') break;
      std::size_t q = next + 2;
      for (; q < text.size() && !(text[q] == '*' && q + 1 < text.size() && text[q + 1] == '/');
           ++q) {
        if (text[q] == '\n') ++lines;
      }
      if (q >= text.size()) {
        open = true;
        break;
      }
      next = q + 2;
    }
    Compile c;
    LoadScript(c, text);
    c.parser.Reporting = false;
    const int terminal = NextTerminal(c);
    EXPECT_EQ(lines, c.lexer.LineNumber) << text;
    EXPECT_EQ(next, c.lexer.CurrentToken.start) << text;  // for an open comment, its opening
    if (open) {
      EXPECT_EQ(kEof, terminal) << text;
      EXPECT_EQ(text.size(), c.lexer.CurrentToken.end) << text;
    }
  }
}

// A built-in call, item by item: parameter count, name item, call end, and
// one more call end after a parameter; the parameter item before it.
std::string CallBytes(std::string_view name, const std::vector<std::uint8_t>& param) {
  std::vector<std::uint8_t> bytes = param;
  bytes.push_back(static_cast<std::uint8_t>(kOpSmallNumber + (param.empty() ? 0 : 1)));
  bytes.push_back(kOpCommandName);
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  bytes.push_back(kOpCallEnd);
  if (!param.empty()) bytes.push_back(kOpCallEnd);
  bytes.push_back(kOpEnd);
  return Hex(bytes);
}

TEST(ActionEquivalence, CallsAssembledInPlaceHaveTheItemLayout) {
  struct Param {
    const char* text;
    std::vector<std::uint8_t> item;
  };
  const Param params[] = {
      {"", {}},
      {"(7)", {kOpSmallNumber + 7}},
      {"(300)", {kOpNumber, 0x2C, 0x01, 0, 0}},
      {"(\"ab\")", {kOpString, 'a', 'b', 0}},
      {"('q')", {kOpNumber, 'q', 0, 0, 0}},  // one character in single quotes is its code
  };
  for (const CommandRow& row : kCommandTable) {
    for (const Param& param : params) {
      Compile c;
      const std::string script = std::string("a : ") + row.name + param.text + ";";
      ParseText(c, script);
      ASSERT_EQ("", Printed(c)) << script;
      EXPECT_EQ(CallBytes(row.name, param.item), BindingCode(c, 0, 'a')) << script;
    }
  }
}

// A macro used many times in another: each use is the body without its end
// byte, however often the command list grows on the way.
TEST(ActionEquivalence, MacroBodiesCopiedStraightAreTheBody) {
  for (int uses : {1, 2, 30, 200}) {
    std::string script = "MACRO m CursorUp; InsertText(\"xyz\"); GoToLine(12) END;\nMACRO n ";
    for (int i = 0; i < uses; ++i) script += i == 0 ? "m" : "; m";
    script += " END;\na : n;\nb : m;\n";
    Compile c;
    ParseText(c, script);
    ASSERT_EQ("", Printed(c)) << uses;
    std::string body = BindingCode(c, 0, 'b');
    ASSERT_GT(body.size(), 3u);
    body.resize(body.size() - 3);  // the end byte
    std::string expected;
    for (int i = 0; i < uses; ++i) expected += (i == 0 ? "" : " ") + body;
    EXPECT_EQ(expected + " 02", BindingCode(c, 0, 'a')) << uses;
  }
}

}  // namespace
}  // namespace kora
