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

// Copies `n` bytes, at most a line and its byte 0, from `from` to `to`: the
// records are short, and a few overlapping loads and stores, none outside
// either range, cost less than a library call.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  auto move = [&](std::size_t at, auto word) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  };
  struct Chunk {
    char bytes[16];
  };
  if (n >= 16) {
    for (std::size_t at = 0; at + 16 < n; at += 16) move(at, Chunk{});
    move(n - 16, Chunk{});
  } else if (n >= 8) {
    move(0, std::uint64_t{});
    move(n - 8, std::uint64_t{});
  } else if (n >= 4) {
    move(0, std::uint32_t{});
    move(n - 4, std::uint32_t{});
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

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
    CopyShort(out + 1, name, static_cast<std::size_t>(length));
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
  // The head's five bytes are built as one number, its bytes in stream
  // order whatever the machine's byte order, so they are stored at once.
  const std::uint64_t head_word = kora::kMsgText | std::uint64_t{line_number} << 8 | 1u << 24;
  char head[8];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(head, &head_word, 8);
  } else {
    for (int i = 0; i < 8; ++i) head[i] = static_cast<char>(head_word >> (8 * i));
  }
  const auto length = static_cast<std::int32_t>(text_end - text) + 1;
  // Room for eight is asked for, so the head goes out as one word whose
  // last three bytes the text then covers.
  if (char* out = length >= 1 ? RoomFor(frame, 8 + length) : nullptr) {
    std::memcpy(out, head, 8);
    CopyShort(out + 5, text, static_cast<std::size_t>(length));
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
  while (*p == ' ' || static_cast<unsigned char>(*p - '\t') <= '\r' - '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  std::uint16_t value = 0;
  for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
    value = static_cast<std::uint16_t>(value * 10u + digit);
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

// Where a line of at most 64 bytes holds `a` and where it holds `b`, in
// one pass: bit i of `at_a` is set where the line's byte i is `a`, and so
// for `b`. Sixteen bytes at a time with SSE2; the 16 bytes from a line's
// start can always be read (Converter::line), and a shorter line's bits
// beyond its end are cleared.
inline void FindTwoBytes(const char* line, std::size_t length, char a, char b, std::uint64_t& at_a,
                         std::uint64_t& at_b) {
  at_a = 0;
  at_b = 0;
#if defined(__SSE2__)
  const __m128i want_a = _mm_set1_epi8(a);
  const __m128i want_b = _mm_set1_epi8(b);
  auto mark = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    at_a |= static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want_a))))
            << at;
    at_b |= static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want_b))))
            << at;
  };
  if (length <= 16) {
    mark(0);
    const std::uint64_t inside = (std::uint64_t{1} << length) - 1;
    at_a &= inside;
    at_b &= inside;
    return;
  }
  for (std::size_t at = 0; at + 16 < length; at += 16) mark(at);
  mark(length - 16);  // the last sixteen bytes, some looked at twice
#else
  for (std::size_t i = 0; i < length; ++i) {
    at_a |= std::uint64_t{line[i] == a} << i;
    at_b |= std::uint64_t{line[i] == b} << i;
  }
#endif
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

// True when the `end - s` bytes at `s` begin with the characters of the
// literal `prefix` (case distinct). The length is known at compile time:
// the comparison is a few byte tests, most lines failing at the first.
template <std::size_t N>
inline bool StartsWith(const char* s, const char* end, const char (&prefix)[N]) {
  if (end - s < static_cast<std::ptrdiff_t>(N - 1)) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (s[i] != prefix[i]) return false;
  }
  return true;
}

}  // namespace filters
