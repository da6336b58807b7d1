// SPDX-License-Identifier: MIT
// What the converters write and how they read a line: the two records, a
// number in the tool's text, a prefix test.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/message_stream.h"
#include "frame.h"

namespace filters {

// The free bytes of the output half when more than `count` are free, so a
// record of `count` bytes can be written at once without filling it; else
// nullptr, and the record goes through Put piece by piece.
inline char* RoomFor(Frame& frame, std::int32_t count) {
  return count >= 0 &&
                 static_cast<std::uint32_t>(count) <
                     static_cast<std::uint32_t>(frame.out_buffer + kBlockSize - frame.out_next)
             ? frame.out_next
             : nullptr;
}

// A MsgNewFile record: the kind byte, the `length` bytes of the name, a byte 0.
inline void PutNewFile(Frame& frame, const char* name, std::int32_t length) {
  const char kind = static_cast<char>(kora::kMsgNewFile);
  if (char* out = length >= 0 ? RoomFor(frame, length + 2) : nullptr) {
    out[0] = kind;
    std::memcpy(out + 1, name, static_cast<std::size_t>(length));
    out[length + 1] = 0;
    frame.out_next += length + 2;
    return;
  }
  Put(frame, &kind, 1);
  Put(frame, name, length);
  const char zero = 0;
  Put(frame, &zero, 1);
}

// A MsgText record at column 1: the kind byte, the line number and the
// column (16 bits each, low byte first), then the text from `text` up to the
// byte 0 at `text_end` and that byte.
inline void PutText(Frame& frame, std::uint16_t line_number, const char* text,
                    const char* text_end) {
  const char head[5] = {static_cast<char>(kora::kMsgText), static_cast<char>(line_number & 0xFF),
                        static_cast<char>(line_number >> 8), 1, 0};
  const auto length = static_cast<std::int32_t>(text_end - text) + 1;
  if (char* out = length >= 1 ? RoomFor(frame, 5 + length) : nullptr) {
    std::memcpy(out, head, 5);
    std::memcpy(out + 5, text, static_cast<std::size_t>(length));
    frame.out_next += 5 + length;
    return;
  }
  Put(frame, head, 5);
  Put(frame, text, length);
}

// A number as the tools write it: white space (as C's isspace) skipped, one
// sign, decimal digits up to the first non-digit; no digits give 0. The
// result is the low 16 bits of the exact value, however many digits there are.
inline std::uint16_t ReadNumber(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  std::uint16_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    ++p;
  }
  return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

// Calls `found` with each position of `byte` in [p, end), first to last,
// until it returns true; returns whether one did. Sixteen bytes at a time
// with SSE2, the loads inside [p, end): a line is short, and one pass over
// it costs less than a library call per byte found.
template <typename Found>
inline bool ForEachByte(const char* p, const char* end, char byte, Found found) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i wanted = _mm_set1_epi8(byte);
    auto each = [&](const char* at, unsigned mask) {
      for (; mask != 0; mask &= mask - 1) {
        if (found(at + std::countr_zero(mask))) return true;
      }
      return false;
    };
    auto matches = [&](const char* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    };
    for (; end - p > 16; p += 16) {
      if (each(p, matches(p))) return true;
    }
    // The last sixteen bytes, less those already looked at.
    const char* last = end - 16;
    return each(last, matches(last) & (~0u << (p - last)));
  }
#endif
  for (; p < end; ++p) {
    if (*p == byte && found(p)) return true;
  }
  return false;
}

// The first `byte` in [p, end), or nullptr.
inline const char* FirstByte(const char* p, const char* end, char byte) {
  const char* first = nullptr;
  ForEachByte(p, end, byte, [&](const char* at) {
    first = at;
    return true;
  });
  return first;
}

// True when the zero-terminated `s` begins with the zero-terminated `prefix`
// (case distinct).
inline bool StartsWith(const char* s, const char* prefix) {
  for (; *prefix != 0; ++s, ++prefix)
    if (*s != *prefix) return false;  // also at the end of s
  return true;
}

}  // namespace filters
