// Lexer: turns ScriptText into terminals, one at a time, without copying any
// token text.
#pragma once

#include <cstdint>

#include "compile.h"

namespace kora {

// ORDER TERMINALS: the numbering is shared by the lexer, the parse tables and
// the repair, whose tie-breaks depend on it.
enum Terminal : int {
  kError = 0,
  kIdentifier = 1,
  kOperator = 2,
  kPunctuator = 3,
  kNumber = 4,
  kString = 5,
  kEof = 6,
  kScript = 7,
  kSemicolon = 8,
  kColon = 9,
  kPlus = 10,
  kCaret = 11,
  kAt = 12,
  kEndKeyword = 13,
  kGrave = 14,
  kTilde = 15,
  kBang = 16,
  kHash = 17,
  kDollar = 18,
  kPercent = 19,
  kAmpersand = 20,
  kStar = 21,
  kLeftParen = 22,
  kRightParen = 23,
  kRightBrace = 24,
  kLeftBrace = 25,
  kLeftBracket = 26,
  kRightBracket = 27,
  kBar = 28,
  kBackslash = 29,
  kApostrophe = 30,
  kLess = 31,
  kGreater = 32,
  kComma = 33,
  kDot = 34,
  kQuestion = 35,
  kSlash = 36,
  kCtrl = 37,
  kMinus = 38,
  kAlt = 39,
  kShift = 40,
  kBegin = 41,
  kMacro = 42,
};
inline constexpr int kTerminalCount = 43;

// The name of every terminal, indexed by its number.
extern const char* const kTerminalNames[kTerminalCount];
// The length of the longest of them ("<identifier>"): no longer part of an
// operator run can be a terminal.
inline constexpr std::uint32_t kLongestTerminalName = 12;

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

inline constexpr const char kUnexpectedToken[] = "Unexpected token '%s'.";
inline constexpr const char kUnexpectedEndOfFile[] = "Unexpected end of file.";
inline constexpr const char kUnterminatedString[] = "Unterminated string literal.";
inline constexpr const char kInvalidSymbol[] = "Invalid symbol '%s'";

// The class of every byte value (a constant table).
std::uint8_t CharClass(std::uint8_t byte);

void BuildTerminalTable(Compile& c);
int ScanToken(Compile& c);
int NextTerminal(Compile& c);
int LookupTerminal(const Compile& c, Span span, int fallback);
int MatchOperator(Compile& c, int fallback);

}  // namespace kora
