// SPDX-License-Identifier: MIT
#include "lexer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "compile.h"
#include "diagnostics.h"

namespace kora {

namespace {

// Token classes that ScanToken returns; a malformed token is the negated
// class of what it is delivered as.
enum TokenClass : int {
  kInvalidRun = 0,
  kIdentifierToken = 1,
  kOperatorRun = 2,
  kPunctuatorToken = 3,
  kNumberToken = 4,
  kStringToken = 5,
  kEndToken = 6,
};

constexpr char kUnexpectedToken[] = "Unexpected token '%s'.";
constexpr char kUnterminatedString[] = "Unterminated string literal.";
constexpr char kInvalidSymbol[] = "Invalid symbol '%s'";

enum ByteClass : std::uint8_t {
  kLetter = 0,
  kDigit = 1,
  kOperatorChar = 2,
  kPunctuatorChar = 3,
  kBlank = 4,
  kInvalid = 5,
  kQuote = 6,
  kNewline = 7,
  kEndOfTextClass = 8,
};

struct CharClassTable {
  std::uint8_t entries[256];
  constexpr CharClassTable() : entries() {
    for (auto& entry : entries) entry = kInvalid;
    auto set = [this](const char* bytes, ByteClass cls) {
      for (; *bytes != 0; ++bytes) entries[static_cast<std::uint8_t>(*bytes)] = cls;
    };
    set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_", kLetter);
    set("0123456789", kDigit);
    set("+-*/%|!^&<=>:.@\\", kOperatorChar);
    set("([{}]);,?", kPunctuatorChar);
    set(" \t", kBlank);
    set("'\"", kQuote);
    entries[0] = kBlank;
    entries[10] = kNewline;
    entries[26] = kEndOfTextClass;
  }
};

// The table never changes, so it is built once, at compile time.
constexpr CharClassTable kCharClasses;

// The longest terminal name made of operator characters alone (at least 1):
// no longer leading part of an operator run can be a terminal, so a run is
// read no further for the match.
constexpr std::uint32_t LongestOperatorName() {
  std::uint32_t longest = 1;
  for (int t = 0; t < kTerminalCount; ++t) {
    const char* name = kTerminalNames[t];
    std::uint32_t length = 0;
    while (name[length] != 0 &&
           kCharClasses.entries[static_cast<std::uint8_t>(name[length])] == kOperatorChar)
      ++length;
    if (name[length] == 0 && length > longest) longest = length;
  }
  return longest;
}
inline constexpr std::uint32_t kLongestOperatorName = LongestOperatorName();

// The sum of the bytes, each with 0x20 set, so letters hash alike in
// either case; the table's home slot is the sum modulo its size.
template <typename Byte>
constexpr std::uint32_t SumHash(const Byte* text, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += static_cast<std::uint8_t>(text[i]) | 0x20u;
  return sum;
}

template <typename Byte>
constexpr bool EqualsName(const Byte* text, std::size_t length, const char* name) {
  for (std::size_t i = 0; i < length; ++i, ++name) {
    const auto a = static_cast<std::uint8_t>(text[i]);
    const auto b = static_cast<std::uint8_t>(*name);
    if (b == 0) return false;
    if (a != b && common::AsciiLower(a) != common::AsciiLower(b)) return false;
  }
  return *name == 0;
}

// The slot holding the terminal with this name, or the empty slot where
// the probe from the text's home slot stops.
template <typename Byte>
constexpr std::size_t ProbeTerminal(const TerminalHashTable& table, const Byte* text,
                                    std::size_t length) {
  return table.Probe(SumHash(text, length), [&](std::int32_t terminal) {
    return EqualsName(text, length, kTerminalNames[terminal]);
  });
}

// Every terminal name in ascending terminal order, each in the empty slot
// where its probe stops.
constexpr TerminalHashTable BuildTerminalTable() {
  TerminalHashTable table;
  table.slots.fill(-1);
  for (int t = 0; t < kTerminalCount; ++t) {
    const std::string_view name = kTerminalNames[t];
    table.Put(ProbeTerminal(table, name.data(), name.size()), t);
  }
  return table;
}

}  // namespace

constexpr TerminalHashTable kTerminalTable = BuildTerminalTable();

namespace {

bool IsHexDigit(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// number = "0x" hexdigits | digits ["." digits] [("E"|"e") [sign] digits]
// Returns the token class and leaves `p` behind the number token.
int ScanNumber(const std::uint8_t* text, std::uint32_t& p, bool begins_with_point) {
  auto cls = [&](std::uint32_t at) { return kCharClasses.entries[text[at]]; };
  if (!begins_with_point && text[p] == '0' && text[p + 1] == 'x') {
    p += 2;
    while (IsHexDigit(text[p])) ++p;
    std::uint8_t stop = text[p] | 0x20;
    return stop >= 0x67 && stop <= 0x7A ? -kNumberToken : kNumberToken;
  }
  if (begins_with_point) {
    ++p;
  } else {
    while (cls(p) == kDigit) ++p;
    if (text[p] == '.') ++p;
  }
  while (cls(p) == kDigit) ++p;
  if (text[p] == 'E' || text[p] == 'e') {
    std::uint32_t after = p + 1;
    bool sign = text[after] == '+' || text[after] == '-';
    if (sign) ++after;
    if (cls(after) != kDigit) {
      if (sign) ++p;  // the token keeps the "E" and ends before the sign
      return -kNumberToken;
    }
    p = after;
    while (cls(p) == kDigit) ++p;
  }
  return kNumberToken;
}

// The terminal names by length and first letter (in lower case): a word
// whose length and first letter no name has is no terminal; where one name
// has them, comparing with it gives the probe's answer. Only where several
// have them is the table probed.
struct NameShapes {
  static constexpr int kNone = -1;
  static constexpr int kSeveral = -2;
  int candidate[kLongestTerminalName + 1][256];
  constexpr NameShapes() : candidate() {
    for (auto& row : candidate) {
      for (int& entry : row) entry = kNone;
    }
    for (int t = 0; t < kTerminalCount; ++t) {
      const char* name = kTerminalNames[t];
      std::size_t length = 0;
      while (name[length] != 0) ++length;
      int& entry = candidate[length][static_cast<std::uint8_t>(
          common::AsciiLower(static_cast<std::uint8_t>(name[0])))];
      entry = entry == kNone ? t : kSeveral;
    }
  }
  int Candidate(const std::uint8_t* text, std::size_t length) const {
    return length <= kLongestTerminalName ? candidate[length][common::AsciiLower(text[0])] : kNone;
  }
};
constexpr NameShapes kNameShapes;

// The terminal a one-byte token is, or -1: the probe's answer for a span
// of one byte, without the probe.
struct OneByteTerminals {
  int terminal[256];
  constexpr OneByteTerminals() : terminal() {
    for (int& t : terminal) t = -1;
    for (int t = 0; t < kTerminalCount; ++t) {
      const char* name = kTerminalNames[t];
      if (name[0] == 0 || name[1] != 0) continue;
      for (int b = 0; b < 256; ++b) {
        if (common::AsciiLower(static_cast<std::uint8_t>(b)) ==
                common::AsciiLower(static_cast<std::uint8_t>(name[0])) &&
            terminal[b] == -1) {
          terminal[b] = t;
        }
      }
    }
  }
};
constexpr OneByteTerminals kOneByteTerminals;

// The terminal a text is, or `fallback`, where its length and first letter
// are those of several terminal names.
int ProbeTerminalTable(const std::uint8_t* text, std::size_t length, int fallback) {
  const std::int32_t terminal = kTerminalTable.slots[ProbeTerminal(kTerminalTable, text, length)];
  return terminal == -1 ? fallback : terminal;
}

// The terminal a span's text is, or `fallback`. Inline: most words are no
// terminal name by their length and first letter alone, and that is known
// without a call.
[[gnu::always_inline]] inline int LookupTerminal(const Lexer& lex, Span span, int fallback) {
  const std::uint8_t* text = lex.ScriptText.data() + span.start;
  const std::size_t length = span.end - span.start;
  const int candidate = kNameShapes.Candidate(text, length);
  if (candidate == NameShapes::kNone) return fallback;
  if (candidate != NameShapes::kSeveral)
    return EqualsName(text, length, kTerminalNames[candidate]) ? candidate : fallback;
  return ProbeTerminalTable(text, length, fallback);
}

// Cuts the operator or punctuator token down to its longest leading part
// that is a terminal: that terminal, or `fallback` for the whole run.
int MatchOperator(Lexer& lex, int fallback) {
  Span& token = lex.CurrentToken;
  // Longest first: the parts of two bytes or more through the names, then
  // the first byte alone through its own table (most tokens are one byte).
  for (std::uint32_t end = token.end; end > token.start + 1; --end) {
    const int terminal = LookupTerminal(lex, Span{token.start, end}, -1);
    if (terminal != -1) {
      token.end = end;
      return terminal;
    }
  }
  const int one = kOneByteTerminals.terminal[lex.ScriptText[token.start]];
  if (one != -1) {
    token.end = token.start + 1;
    return one;
  }
  // No leading part is a terminal: the whole run is the token.
  if (lex.operator_run_cut) {
    const std::uint8_t* text = lex.ScriptText.data();
    while (kCharClasses.entries[text[token.end]] == kOperatorChar) ++token.end;
    lex.operator_run_cut = false;
  }
  return fallback;
}

// comment = "/*" ... "*/", not nested; the closing star may not be the
// opening one. From star to star: the bytes between are searched for the
// end of the text and their line ends counted. Moves `p` behind the
// comment; false when the text ends inside it, CurrentToken then set from
// `p` to the end-of-text byte.
bool ScanComment(Lexer& lex, std::uint32_t& p) {
  const std::uint8_t* text = lex.ScriptText.data();
  const std::size_t size = lex.ScriptText.size();
  std::uint32_t q = p + 2;
  for (;;) {
    const void* star = std::memchr(text + q, '*', size - q);
    const auto until =
        star != nullptr ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(star) - text)
                        : static_cast<std::uint32_t>(size);
    if (const void* end = std::memchr(text + q, kEndOfText, until - q)) {
      const auto at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - text);
      lex.LineNumber += static_cast<std::int32_t>(std::count(text + q, text + at, '\n'));
      lex.CurrentToken = Span{p, at};
      return false;
    }
    lex.LineNumber += static_cast<std::int32_t>(std::count(text + q, text + until, '\n'));
    q = until;
    if (text[q + 1] == '/') break;
    ++q;
  }
  const std::uint32_t start = p;
  p = q + 2;
  // A comment scanned again (after a repair, or by a trial before the
  // parse) is kept once.
  if (lex.comments != nullptr && (lex.comments->empty() || start >= lex.comments->back().end))
    lex.comments->push_back(Span{start, p});
  return true;
}

// string = quote ... the same quote not behind a backslash, on one line.
// Returns the token class and leaves `p` behind the string token.
int ScanString(const std::uint8_t* text, std::uint32_t& p) {
  const std::uint8_t quote = text[p];
  ++p;
  for (;;) {
    const std::uint8_t cls = kCharClasses.entries[text[p]];
    if (cls == kNewline || cls == kEndOfTextClass) return -kStringToken;
    if (text[p] == quote && text[p - 1] != '\\') {
      ++p;
      return kStringToken;
    }
    ++p;
  }
}

// One token from the end of the last: its class, and CurrentToken set to it.
int ScanToken(Lexer& lex) {
  const std::uint8_t* text = lex.ScriptText.data();
  std::uint32_t p = lex.CurrentToken.end;
  auto cls = [&](std::uint32_t at) { return kCharClasses.entries[text[at]]; };
  for (;;) {
    std::uint32_t start = p;
    int result;
    switch (cls(p)) {
      case kBlank:
        while (cls(p) == kBlank) ++p;
        continue;
      case kNewline:
        ++lex.LineNumber;
        ++p;
        continue;
      case kLetter:
        static_assert(kLetter == 0 && kDigit == 1);
        while (cls(p) <= kDigit) ++p;
        result = kIdentifierToken;
        break;
      case kDigit:
        result = ScanNumber(text, p, false);
        break;
      case kOperatorChar:
        if (text[p] == '/' && text[p + 1] == '*') {
          if (!ScanComment(lex, p)) return -kEndToken;
          continue;
        }
        if (text[p] == '.' && cls(p + 1) == kDigit) {
          result = ScanNumber(text, p, true);
          break;
        }
        {
          // Only a leading part as long as the longest terminal name of
          // operator characters can be matched, so a long run is read
          // further only if none matches.
          const std::uint32_t limit = p + kLongestOperatorName;
          while (cls(p) == kOperatorChar && p < limit) ++p;
          lex.operator_run_cut = cls(p) == kOperatorChar;
        }
        result = kOperatorRun;
        break;
      case kPunctuatorChar:
        ++p;
        result = kPunctuatorToken;
        break;
      case kInvalid:
        while (cls(p) == kInvalid) ++p;
        result = kInvalidRun;
        break;
      case kQuote:
        result = ScanString(text, p);
        break;
      default:  // end of text: an empty token that never moves
        result = kEndToken;
        break;
    }
    lex.CurrentToken = Span{start, p};
    return result;
  }
}

}  // namespace

void StartLexer(Lexer& lex, std::vector<std::uint8_t> text) {
  lex.ScriptText = std::move(text);
  lex.ScriptText.push_back(kEndOfText);
  lex.CurrentToken = Span{0, 0};
  lex.LineNumber = 1;
  lex.operator_run_cut = false;
}

int NextTerminal(Compile& c) {
  int k;
  for (;;) {
    k = ScanToken(c.lexer);
    if (k != kInvalidRun) break;
    if (c.parser.Reporting) ReportError(c, kUnexpectedToken, c.lexer.CurrentToken);
  }
  if (k < 0) {
    if (c.parser.Reporting) {
      if (k == -kEndToken) {
        ReportError(c, kUnexpectedEndOfFile, nullptr, c.lexer.CurrentToken);
      } else if (k == -kStringToken) {
        ReportError(c, kUnterminatedString, nullptr, c.lexer.CurrentToken);
      } else {
        ReportError(c, kInvalidSymbol, c.lexer.CurrentToken);
      }
    }
    k = -k;
  }
  switch (k) {
    case kIdentifierToken:
      return LookupTerminal(c.lexer, c.lexer.CurrentToken, kIdentifier);
    case kOperatorRun:
    case kPunctuatorToken:
      return MatchOperator(c.lexer, k == kOperatorRun ? kOperator : kPunctuator);
    default:
      return k;
  }
}

}  // namespace kora
