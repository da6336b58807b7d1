// SPDX-License-Identifier: MIT
// Key codes: how a key token and the modifiers written before it become
// the 16-bit code the configuration file carries. Shared by the compiler
// and the reader of its files.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"

namespace kora {

// ModifierMask bits.
inline constexpr std::uint8_t kShiftModifier = 1;
inline constexpr std::uint8_t kCtrlModifier = 2;
inline constexpr std::uint8_t kAltModifier = 4;

// Keys that are not plain characters have codes from here on.
inline constexpr std::uint16_t kExtendedKeyBase = 14000;
inline constexpr std::uint16_t kFunctionKeyBase = 14111;  // F1 is 14112
inline constexpr int kFunctionKeyCount = 12;

struct KeyName {
  const char* name;
  std::uint16_t code;
};

// Named keys; "esc" and "space" are the plain characters 27 and 32, while
// "star", "minus" and "plus" are keys of their own (the keypad's).
inline constexpr KeyName kKeyNameTable[] = {
    {"home", 14036},  {"end", 14035},    {"pgup", 14033}, {"pgdn", 14034}, {"lfar", 14037},
    {"rgar", 14039},  {"upar", 14038},   {"dnar", 14040}, {"ins", 14045},  {"del", 14046},
    {"enter", 14013}, {"return", 14013}, {"bksp", 14008}, {"tab", 14009},  {"esc", 27},
    {"star", 14106},  {"minus", 14109},  {"plus", 14107}, {"space", 32},   {"prtsc", 14042},
};

// ORDER: indexed by ModifierMask (Shift 1, Ctrl 2, Alt 4).
inline constexpr std::uint16_t kModifierOffset[] = {0,     15024, 14256, 15280,
                                                    14512, 15536, 14768, 15792};
static_assert(std::size(kModifierOffset) == (kShiftModifier | kCtrlModifier | kAltModifier) + 1);

inline bool IsKeyLetter(unsigned char ch) { return common::IsAsciiLetter(ch); }
inline bool IsKeyDigit(unsigned char ch) { return common::IsAsciiDigit(ch); }

// A key code with modifiers added.
inline std::uint16_t ApplyModifiers(std::uint16_t code, std::uint8_t mask) {
  if (mask != 0 && code >= kExtendedKeyBase)
    code = static_cast<std::uint16_t>(code - kExtendedKeyBase);
  return static_cast<std::uint16_t>(code + kModifierOffset[mask & 7]);
}

// The key of a one-character token.
inline std::uint16_t CharacterKey(unsigned char ch, std::uint8_t mask) {
  if (IsKeyLetter(ch)) {
    const std::uint16_t upper = ch & ~0x20u;
    if (mask == 0) return ch;
    if (mask == kShiftModifier) return upper;
    if (mask == kCtrlModifier) return ch & 31;
    return ApplyModifiers(upper, mask);
  }
  if (IsKeyDigit(ch)) {
    if (mask == kCtrlModifier && ch == '6') return 30;
    return ApplyModifiers(ch, mask);
  }
  if (mask == kCtrlModifier) {
    // The four characters that have a control code of their own.
    if (ch == '[' || ch == '\\' || ch == ']' || ch == '^') return ch & 31;
    return static_cast<std::uint16_t>(ch + kModifierOffset[kCtrlModifier]);
  }
  return ApplyModifiers(ch, mask);
}

// n for a token F<n> with n from 1 to 12 (leading zeros allowed), else 0.
inline int FunctionKeyNumber(std::string_view text) {
  if (text.size() < 2 || (text[0] != 'F' && text[0] != 'f')) return 0;
  int n = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!IsKeyDigit(static_cast<unsigned char>(text[i]))) return 0;
    n = n * 10 + (text[i] - '0');
    if (n > kFunctionKeyCount) return 0;
  }
  return n;
}

inline bool SameKeyName(std::string_view text, const char* name) {
  std::size_t i = 0;
  for (; i < text.size() && name[i] != 0; ++i) {
    if (common::AsciiLower(text[i]) != name[i]) return false;
  }
  return i == text.size() && name[i] == 0;
}

// Every key name a script may write: the named keys in table order, then
// F1 to F12.
inline std::vector<std::string> KeyNameWords() {
  std::vector<std::string> words;
  for (const KeyName& row : kKeyNameTable) words.emplace_back(row.name);
  for (int n = 1; n <= kFunctionKeyCount; ++n) words.push_back("F" + std::to_string(n));
  return words;
}

// The key code of a key token's text with the modifiers written before it;
// 0 when the text names no key.
inline std::uint16_t KeyCodeOfText(std::string_view text, std::uint8_t mask) {
  mask &= 7;
  if (text.size() == 1) return CharacterKey(static_cast<unsigned char>(text[0]), mask);
  if (const int n = FunctionKeyNumber(text))
    return ApplyModifiers(static_cast<std::uint16_t>(kFunctionKeyBase + n), mask);
  for (const KeyName& row : kKeyNameTable) {
    if (SameKeyName(text, row.name)) return ApplyModifiers(row.code, mask);
  }
  return 0;
}

}  // namespace kora
