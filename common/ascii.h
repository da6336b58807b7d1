// SPDX-License-Identifier: MIT
// ASCII letters without regard to the locale: the programs read and write
// bytes of a fixed character set, so case folding touches A-Z and a-z only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

inline constexpr char AsciiUpper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
}
inline constexpr char AsciiLower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
}

inline constexpr unsigned char AsciiLower(unsigned char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch + 32) : ch;
}
inline constexpr unsigned char AsciiUpper(unsigned char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - 32) : ch;
}

inline constexpr bool IsAsciiLetter(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
inline constexpr bool IsAsciiDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

inline std::string AsciiUpper(std::string text) {
  for (char& ch : text) ch = AsciiUpper(ch);
  return text;
}

// Equal texts, ASCII letters compared without regard to case.
inline constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace common
