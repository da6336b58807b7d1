// SPDX-License-Identifier: MIT
// Lexer: turns the script text into terminals, one at a time, without
// copying any token text. It owns the text and the line number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hash_table.h"
#include "symbols.h"

namespace kora {

struct Compile;

// The byte stored behind the script text; the lexer stops at it.
inline constexpr std::uint8_t kEndOfText = 26;

// A token: positions in the script text, end one past the last byte.
struct Span {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The terminal names' hash table: a terminal number in each slot, -1 in
// a free one; a name's home slot is the sum of its bytes with 0x20 set,
// modulo the slots. Built when the compiler is built.
inline constexpr std::size_t kTableSlots = 172;
struct TerminalSlots {
  static constexpr bool IsFree(std::int32_t terminal) { return terminal == -1; }
  static constexpr std::size_t Home(std::uint64_t hash, std::size_t size) { return hash % size; }
  static constexpr std::size_t Next(std::size_t slot, std::size_t size) {
    return slot + 1 == size ? 0 : slot + 1;
  }
};
using TerminalHashTable = HashTable<TerminalSlots, std::array<std::int32_t, kTableSlots>>;
extern const TerminalHashTable kTerminalTable;

struct Lexer {
  std::vector<std::uint8_t> ScriptText;  // the script, then kEndOfText
  Span CurrentToken;
  std::int32_t LineNumber = 1;
  // The operator run just scanned goes on past CurrentToken's end: only
  // its first bytes were looked at, since no terminal name is longer.
  bool operator_run_cut = false;
  // When set (a compile that records its outline), every comment scanned
  // is appended, once, in the order of the text.
  std::vector<Span>* comments = nullptr;
};

// Also reported by the repair, when the text ends where no change helps.
inline constexpr const char kUnexpectedEndOfFile[] = "Unexpected end of file.";

// Takes the script text (text-mode rules already applied), appends the
// end-of-text byte and sets the lexer to the first token of the first line.
void StartLexer(Lexer& lex, std::vector<std::uint8_t> text);

// The next terminal; a malformed token is reported (while the parser
// reports) and delivered as what it was meant to be.
int NextTerminal(Compile& c);

// The next scan begins at `offset` (the repair's trial parses, many times
// per repair: inline).
inline void ResumeScanAt(Lexer& lex, std::uint32_t offset) { lex.CurrentToken.end = offset; }

// Puts the lexer back to a token and the line it was on.
inline void RewindLexer(Lexer& lex, Span token, std::int32_t line) {
  lex.CurrentToken = token;
  lex.LineNumber = line;
}

}  // namespace kora
