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
// bit for each byte there that ends a line or the input (a byte 0, a
// carriage return or a line feed) and maybe for other control characters
// below the carriage return, which the loop passes over. The windows start at the beginning of the
// half, and the half is a whole number of them, so no load leaves it.
inline constexpr std::uint32_t kWindow = 64;
// The bytes that end a line, as bits.
inline constexpr std::uint32_t kLineEnds = 1u << '\n' | 1u << '\r';
static_assert(kBlockSize % kWindow == 0);

// The stop mask of the window at `base`, bit i for base[i]; only bytes
// before `end` count (those after it are left over from an earlier read).
inline std::uint64_t StopMask(const char* base, const char* end) {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  // Every byte up to a carriage return: two operations a sixteen bytes
  // instead of five for the three bytes alone. The loop skips the others.
  const __m128i highest = _mm_set1_epi8('\r');
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
    const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, highest), v);
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
  }
#else
  for (std::uint32_t i = 0; i < kWindow; ++i) {
    const char c = base[i];
    mask |= static_cast<std::uint64_t>(c == 0 || c == '\n' || c == '\r') << i;
  }
#endif
  const auto left = end - base;
  if (left < static_cast<std::ptrdiff_t>(kWindow)) mask &= (std::uint64_t{1} << left) - 1;
  return mask;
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
  using line_cutter::kLineEnds;
  using line_cutter::kWindow;
  using line_cutter::StopMask;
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
    char* const in_end = frame.in_buffer + frame.in_length;
    char* line_start = frame.in_buffer;
    char* base = frame.in_buffer;
    std::uint64_t stops = StopMask(base, in_end);
    for (;;) {
      while (stops == 0) {
        base += kWindow;
        if (base >= in_end) break;
        stops = StopMask(base, in_end);
      }
      if (stops == 0) break;  // no line end before the end of the read
      char* const stop = base + std::countr_zero(stops);
      stops &= stops - 1;
      // A byte the mask marks is at most a carriage return, so one test of a
      // bit tells the two line ends from the others.
      const auto byte = static_cast<unsigned char>(*stop);
      if ((kLineEnds >> byte & 1) == 0) {
        if (byte != 0) continue;  // another control character
        // A byte 0 ends the input.
        Assemble(frame, line_start, stop);
        convert_assembled();
        return;
      }
      if (!assembling) {
        // The byte 0 goes where the line's end or its first byte past
        // kLineLimit was; neither is looked at again, the stop having been
        // taken. An empty line (the line feed of a CR LF ends one) yields
        // nothing and is passed over.
        const std::size_t length =
            std::min(static_cast<std::size_t>(stop - line_start), kLineLimit);
        if (length != 0) {
          line_start[length] = 0;
          Line(converter, frame, line_start, length);
        }
      } else {
        // The rest of a line begun in the last read.
        Assemble(frame, line_start, stop);
        convert_assembled();
        assembling = false;
      }
      line_start = stop + 1;
    }
    // The start of a line that the next read goes on with.
    Assemble(frame, line_start, in_end);
    assembling = frame.line_end != frame.line;
  }
  // The last line, which may have no line end.
  convert_assembled();
}

}  // namespace filters
