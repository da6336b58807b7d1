// SPDX-License-Identifier: MIT
// The message stream that the filters write and msgview reads: the
// signature, then records that name a file or carry a message at a line and
// column, then the end record. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kora {

// The nine characters "HV#PIP#OK" and a byte 0, the first bytes of a stream.
inline constexpr std::size_t kStreamSignatureSize = 10;
inline constexpr char kStreamSignature[kStreamSignatureSize] = {'H', 'V', '#', 'P', 'I',
                                                                'P', '#', 'O', 'K', 0};

// The kind byte that opens each record.
// The file name, then a byte 0: the file of the messages up to the next one.
inline constexpr std::uint8_t kMsgNewFile = 0x00;
// Line and column (16 bits each), the text, then a byte 0.
inline constexpr std::uint8_t kMsgText = 0x01;
// Nothing after it: the last byte of the stream.
inline constexpr std::uint8_t kMsgEnd = 0x7F;

}  // namespace kora
