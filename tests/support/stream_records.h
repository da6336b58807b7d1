// SPDX-License-Identifier: MIT
// Builders of expected message streams: the records the filters write and
// the readers read, made from the stream's own layout.
#pragma once

#include <cstdint>
#include <string>

#include "format/message_stream.h"

namespace kora_test {

// The signature bytes.
inline std::string Signature() {
  return std::string(kora::kStreamSignature, kora::kStreamSignatureSize);
}

// A MsgNewFile record.
inline std::string NF(const std::string& name) {
  return static_cast<char>(kora::kMsgNewFile) + name + '\0';
}

// A MsgText record at line `line_number`, column 1.
inline std::string TX(std::uint16_t line_number, const std::string& text) {
  std::string r;
  r += static_cast<char>(kora::kMsgText);
  r += static_cast<char>(line_number & 0xFF);
  r += static_cast<char>(line_number >> 8);
  r += '\x01';
  r += '\0';
  return r + text + '\0';
}

// A complete stream around the given records.
inline std::string Stream(const std::string& records) {
  return Signature() + records + static_cast<char>(kora::kMsgEnd);
}

}  // namespace kora_test
