// SPDX-License-Identifier: MIT
// How the frame cuts its input into lines: one loop, built into each
// converter with that converter's line function called directly, so that a
// line costs no call through a pointer and the converter's registers are
// set up once a run rather than once a line.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame.h"

namespace filters {

namespace line_cutter {

// The input half is looked at 64 bytes at a time, through a mask with one
// bit for each byte there that ends a line: a carriage return or a line
// feed. Other control characters are plain bytes of a line and set no bit.
// A byte 0 ends the input: the read is cut short there before its lines
// are cut. The windows start at the beginning of the half, and the half is
// a whole number of them, so no load leaves it.
inline constexpr std::uint32_t kWindow = 64;
static_assert(kBlockSize % kWindow == 0);

// The line-end mask of the window at `base`, bit i for base[i]; only bytes
// before `end` count (those after it are left over from an earlier read).
inline std::uint64_t EndMask(const char* base, const char* end) {
  std::uint64_t ends = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
    ends |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
  }
#else
  for (std::uint32_t i = 0; i < kWindow; ++i) {
    const char c = base[i];
    ends |= static_cast<std::uint64_t>(c == '\n' || c == '\r') << i;
  }
#endif
  const auto left = end - base;
  if (left < static_cast<std::ptrdiff_t>(kWindow)) ends &= (std::uint64_t{1} << left) - 1;
  return ends;
}

// Appends the bytes [from, to) to the line being assembled, as far as it
// has room; the rest of a longer line is dropped.
inline void Assemble(Frame& frame, const char* from, const char* to) {
  const std::size_t room = static_cast<std::size_t>(frame.line + kLineLimit - frame.line_end);
  const std::size_t keep = std::min(static_cast<std::size_t>(to - from), room);
  std::memcpy(frame.line_end, from, keep);
  frame.line_end += keep;
}

}  // namespace line_cutter

// Reads the input to its end and hands each line that holds a character to
// `Line`, the function that is the converter's `line` (declared always
// inline, so that the common call is built into the loop): a line that lies
// whole in the input half where it lies, with a byte 0 put behind its first
// kLineLimit characters; a line cut by the end of a read assembled in the
// frame's own line.
template <auto Line>
void CutLines(Converter& converter, Frame& frame) {
  using line_cutter::Assemble;
  using line_cutter::EndMask;
  using line_cutter::kWindow;
  // Hands the assembled line, if it holds a character, to the converter
  // and empties it. Such a line is rare (one a read at most), so it goes
  // through the pointer and only the common call is built in.
  auto convert_assembled = [&] {
    if (frame.line_end == frame.line) return;
    *frame.line_end = 0;
    converter.line(converter, frame, frame.line,
                   static_cast<std::size_t>(frame.line_end - frame.line));
    frame.line_end = frame.line;
  };
  // Whether a line begun in an earlier read is in the frame's own line: a
  // local, so that the loop need not read the frame after each call.
  bool assembling = false;
  while (Refill(frame) != 0) {
    // A byte 0 ends the input: the read ends there, and so does the run.
    char* in_end = frame.in_buffer + frame.in_length;
    char* const zero = static_cast<char*>(std::memchr(frame.in_buffer, 0, frame.in_length));
    if (zero != nullptr) in_end = zero;
    // Where the next line begins: after the last line end seen, and after
    // the line ends that follow it. A line end right after one ends an
    // empty line, which yields nothing.
    char* line_start = frame.in_buffer;
    // Whether the byte before the window is a line end. Before the first
    // byte of a read there is one unless a line is being assembled.
    std::uint64_t after_end = assembling ? 0 : 1;
    for (char* base = frame.in_buffer; base < in_end; base += kWindow) {
      const std::uint64_t ends = EndMask(base, in_end);
      // The line ends that end a line holding a character: those after a
      // byte that is no line end. A run of line ends, or a window with
      // none, costs no round of the loop below.
      std::uint64_t todo = ends & ~(ends << 1 | after_end);
      // A run of line ends that goes on from the window before.
      if (after_end != 0) line_start = base + std::countr_one(ends);
      while (todo != 0) {
        const int at = std::countr_zero(todo);
        todo &= todo - 1;
        char* const stop = base + at;
        if (!assembling) {
          // The byte 0 goes where the line's end or its first byte past
          // kLineLimit was; neither is looked at again, the stop having
          // been taken. The line holds a character: the byte before the
          // stop is no line end.
          const std::size_t length =
              std::min(static_cast<std::size_t>(stop - line_start), kLineLimit);
          line_start[length] = 0;
          Line(converter, frame, line_start, length);
        } else {
          // The rest of a line begun in the last read.
          Assemble(frame, line_start, stop);
          convert_assembled();
          assembling = false;
        }
        // The next line begins after this line end and those right after it.
        line_start = stop + std::countr_one(ends >> at);
      }
      after_end = ends >> (kWindow - 1);
    }
    // The start of a line that the next read goes on with (nothing when
    // the read ended with a line end).
    Assemble(frame, line_start, in_end);
    assembling = frame.line_end != frame.line;
    if (zero != nullptr) break;
  }
  // The last line, which may have no line end.
  convert_assembled();
}

}  // namespace filters
