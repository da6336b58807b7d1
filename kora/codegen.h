// Byte code of commands and macros.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kora {

// The first byte of each item of a code sequence.
inline constexpr std::uint8_t kOpCommandName = 0x01;  // name, zero byte
inline constexpr std::uint8_t kOpEnd = 0x02;          // ends the sequence
inline constexpr std::uint8_t kOpCallEnd = 0x03;      // closes a call
inline constexpr std::uint8_t kOpSmallNumber = 0x04;  // 0x04 to 0x0D: the numbers 0 to 9
inline constexpr std::uint8_t kOpNumber = 0x0E;       // 4 bytes, low byte first
inline constexpr std::uint8_t kOpString = 0x0F;       // text, zero byte

enum ParamKinds : std::uint8_t {
  ParamNone = 0,    // ParamBuffer holds nothing
  ParamString = 1,  // the decoded text and its zero byte
  ParamNumber = 2,  // a 16-bit number, low byte first
};

struct CodeGen {
  ParamKinds ParamKind = ParamNone;
  int ParamCount = 0;  // parameters recorded for the call being compiled
};

// The length of the code item that starts at `item`; `available` bytes
// can be read there.
std::size_t CodeItemLength(const std::uint8_t* item, std::size_t available);

// The length of the code sequence at `code`, its end byte included; a
// sequence without an end byte within `available` bytes ends there.
std::uint16_t CodeLength(const std::uint8_t* code, std::size_t available);

}  // namespace kora
