// SPDX-License-Identifier: MIT
// The grammar's symbols and actions by number: the terminals the lexer
// delivers, the nonterminals the parse tables name, and the semantic actions
// the rules run. A leaf header, shared by the grammar, the table generator,
// the lexer, the parser and the repair.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "format/script_syntax.h"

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
static_assert(kMacro + 1 == kTerminalCount);

// ORDER TERMINALS: the name of every terminal, indexed by its number.
inline constexpr const char* kTerminalNames[] = {
    "<error>",    "<identifier>",
    "<operator>", "<punctuator>",
    "<number>",   "<string>",
    "<eof>",      "SCRIPT",
    ";",          ":",
    "+",          "^",
    "@",          "END",
    "`",          "~",
    "!",          "#",
    "$",          "%",
    "&",          "*",
    "(",          ")",
    "}",          "{",
    "[",          "]",
    "|",          "\\",
    "'",          "<",
    ">",          ",",
    ".",          "?",
    "/",          "CTRL",
    "-",          "ALT",
    "SHIFT",      "BEGIN",
    "MACRO",
};
static_assert(std::size(kTerminalNames) == kTerminalCount);

// The length of the longest terminal name ("<identifier>"): no longer part
// of an operator run can be a terminal.
inline constexpr std::uint32_t kLongestTerminalName = 12;

constexpr std::uint32_t LongestTerminalName() {
  std::uint32_t longest = 0;
  for (const char* name : kTerminalNames) {
    std::uint32_t length = 0;
    while (name[length] != 0) ++length;
    if (length > longest) longest = length;
  }
  return longest;
}
static_assert(LongestTerminalName() == kLongestTerminalName);

constexpr bool IsTerminalName(std::string_view word) {
  for (std::string_view name : kTerminalNames) {
    if (name == word) return true;
  }
  return false;
}

constexpr bool KeywordsAreTerminals() {
  for (std::string_view keyword : kKeywords) {
    if (!IsTerminalName(keyword)) return false;
  }
  return true;
}
static_assert(KeywordsAreTerminals(), "a reserved word of format/script_syntax.h is no terminal");

// ORDER NONTERMINALS: numbered 0 to 18; a parse table names nonterminal n
// as the symbol -n.
enum Nonterminal : int {
  kGoal = 0,
  kScriptNt,
  kScriptName,
  kScriptItems,
  kScriptItem,
  kKeyAssignment,
  kKeySequence,
  kKeySpecifier,
  kKey,
  kOtherKeys,
  kKeyModifier,
  kCommand,
  kCommandList,
  kMacroCommand,
  kCommandName,
  kParamList,
  kParam,
  kMacroDefinition,
  kOptSemicolon,
};
inline constexpr int kNonterminalCount = 19;
static_assert(kOptSemicolon + 1 == kNonterminalCount);

// ORDER ACTIONS: the semantic actions by number, as the rules name them and
// the parser's action table holds them.
enum Action : int {
  kWriteConfigFile = 0,
  kEndKeyAssignment,
  kBeginKeySequence,
  kAddSequenceKey,
  kAddSequenceKeyAllForms,
  kAddSequenceKeyEitherCase,
  kClearModifiers,
  kAddCtrlModifier,
  kAddAltModifier,
  kAddShiftModifier,
  kEmitCommand,
  kEmitCommandWithParam,
  kPushCommandName,
  kNumberParam,
  kStringParam,
  kDefineMacro,
};
inline constexpr int kActionCount = 16;
static_assert(kDefineMacro + 1 == kActionCount);

}  // namespace kora
