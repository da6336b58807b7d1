// SPDX-License-Identifier: MIT
// The configuration file's layout and its code sequences: what the compiler
// writes and what a reader of the file checks, defined once for both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kora {

inline constexpr std::size_t kHeaderSize = 38;
inline constexpr std::size_t kDirectoryEntrySize = 4;
inline constexpr std::size_t kKeyEntrySize = 4;
inline constexpr std::size_t kDelimiterPairsSize = 40;
// The editor addresses the code area and the file with 16-bit offsets.
inline constexpr std::size_t kMaxCodeArea = 16384;
inline constexpr std::size_t kMaxImageSize = 65535;
inline constexpr std::uint16_t kFormatVersion = 1;
inline constexpr std::size_t kWordCharSetOffset = 6;
inline constexpr int kMaxTables = 100;  // table 0 and at most 99 sub-tables

// The characters that make up words for the editor: a bit per code, the
// most significant bit of each byte first: digits, letters, "_" and the
// letters above 127.
inline constexpr std::array<std::uint8_t, 32> kWordCharSet = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC0, 0x7F, 0xFF, 0xFF, 0xE1, 0x7F, 0xFF, 0xFF, 0xE0,
    0xFF, 0xFF, 0xFF, 0xE0, 0xFC, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF,
};

// Bracket pairs the editor matches: a flag (0 not nested, 1 nested, 2 end of
// the table), the opening and the closing delimiter, two bytes each.
inline constexpr std::array<std::uint8_t, kDelimiterPairsSize> kDelimiterPairs = {
    0, '/',  '*', '*',  '/',  //
    1, '(',  0,   ')',  0,    //
    1, '[',  0,   ']',  0,    //
    1, '{',  0,   '}',  0,    //
    1, '<',  0,   '>',  0,    //
    0, '"',  0,   '"',  0,    //
    0, '\'', 0,   '\'', 0,    //
    2, 0,    0,   0,    0,    //
};

// The first byte of each item of a code sequence.
inline constexpr std::uint8_t kOpCommandName = 0x01;  // name, zero byte
inline constexpr std::uint8_t kOpEnd = 0x02;          // ends the sequence
inline constexpr std::uint8_t kOpCallEnd = 0x03;      // closes a call
inline constexpr std::uint8_t kOpSmallNumber = 0x04;  // 0x04 to 0x0D: the numbers 0 to 9
inline constexpr std::uint8_t kOpNumber = 0x0E;       // 4 bytes, low byte first
inline constexpr std::uint8_t kOpString = 0x0F;       // text, zero byte
// The code of a prefix key: this byte, then the number of its sub-table.
inline constexpr std::uint8_t kSubTableRef = 0xFF;

// The length of the code item that starts at `item`; `available` bytes can
// be read there (an item cut short by the end counts what is there).
inline std::size_t CodeItemLength(const std::uint8_t* item, std::size_t available) {
  if (available == 0) return 0;
  switch (item[0]) {
    case kOpCommandName:
    case kOpString: {
      const void* zero = std::memchr(item + 1, 0, available - 1);
      if (zero == nullptr) return available;
      return static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - item) + 1;
    }
    case kOpNumber:
      return available < 5 ? available : 5;
    default:
      return 1;
  }
}

// The length of the code sequence at `code`, its end byte included; a
// sequence without an end byte within `available` bytes ends there.
inline std::uint16_t CodeLength(const std::uint8_t* code, std::size_t available) {
  std::size_t at = 0;
  while (at < available) {
    if (code[at] == kOpEnd) return static_cast<std::uint16_t>(at + 1);
    at += CodeItemLength(code + at, available - at);
  }
  return static_cast<std::uint16_t>(available);
}

}  // namespace kora
