// SPDX-License-Identifier: MIT
// What the server knows about one document: the compiler's messages and
// the warnings only the server gives, the tokens, and the script's
// structure (macros, key assignments, command names). This is the one
// place that reaches into the compiler.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// Byte offsets in the document, end one past the last byte.
struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

enum class Severity { kError = 1, kWarning = 2 };

struct Related {
  ByteRange range;
  std::string message;
};

struct Finding {
  ByteRange range;
  Severity severity = Severity::kError;
  std::string message;
  std::vector<Related> related;
};

// The compiler's terminal numbers, and the comments between tokens.
struct Token {
  int terminal = 0;
  ByteRange range;
};

// A name in a command position; its text is the document's at `range`.
struct NameUse {
  ByteRange range;
};

struct MacroDefinition {
  std::string name;
  ByteRange name_range;
  ByteRange whole;  // from MACRO to the final ";"
};

// The codes one key of a sequence may stand for: none for a text that
// names no key, three at most (the forms of a "^" letter).
class KeyCodes {
 public:
  void push_back(std::uint16_t code) {
    if (count_ < codes_.size()) codes_[count_++] = code;
  }
  const std::uint16_t* begin() const { return codes_.data(); }
  const std::uint16_t* end() const { return codes_.data() + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint16_t operator[](std::size_t i) const { return codes_[i]; }

 private:
  std::array<std::uint16_t, 3> codes_{};
  std::size_t count_ = 0;
};

// One key of a sequence: the codes it may stand for (a "^" or "@" letter
// stands for several forms).
struct KeyStep {
  KeyCodes codes;
  ByteRange range;  // the key specifier, modifiers included
};

struct KeyAssignment {
  std::vector<KeyStep> steps;
  ByteRange keys;     // the key sequence
  ByteRange whole;    // to the final ";"
  ByteRange command;  // the text after ":"
};

struct Analysis {
  std::vector<Finding> findings;
  std::vector<Token> tokens;
  std::vector<ByteRange> comments;
  std::vector<MacroDefinition> macros;
  std::vector<NameUse> uses;
  std::vector<KeyAssignment> assignments;
};

// Compiles the document in memory (nothing is read or written) and
// collects what the features need. `file_name` is the name the compiler's
// messages print.
Analysis Analyze(std::string_view document, const std::string& file_name);

// The built-in vocabulary, as the compiler has it.
struct BuiltinCommand {
  const char* name;
  int row;
  bool environment;  // a command of the development environment, not the editor
};
const std::vector<BuiltinCommand>& BuiltinCommands();
// The built-in command of a name (any case), or none.
const BuiltinCommand* FindBuiltin(std::string_view name);
// The named keys, "F1" to "F12" included.
const std::vector<std::string>& KeyNames();

// The terminal number of the end of text, and of the tokens a feature
// looks for.
inline constexpr int kTokenIdentifier = 1;
inline constexpr int kTokenString = 5;
inline constexpr int kTokenEof = 6;
inline constexpr int kTokenScript = 7;
inline constexpr int kTokenSemicolon = 8;
inline constexpr int kTokenColon = 9;
inline constexpr int kTokenPlus = 10;
inline constexpr int kTokenCaret = 11;
inline constexpr int kTokenAt = 12;
inline constexpr int kTokenEnd = 13;
inline constexpr int kTokenLeftParen = 22;
inline constexpr int kTokenComma = 33;
inline constexpr int kTokenCtrl = 37;
inline constexpr int kTokenMinus = 38;
inline constexpr int kTokenAlt = 39;
inline constexpr int kTokenShift = 40;
inline constexpr int kTokenBegin = 41;
inline constexpr int kTokenMacro = 42;

// The compiler's case-insensitive comparison of names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace lsp
