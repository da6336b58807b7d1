// SPDX-License-Identifier: MIT
#include "frame.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/message_stream.h"

namespace filters {

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Reads up to `size` bytes of standard input, retrying an interrupted call
// and waiting while a non-blocking input has nothing yet. Returns the count
// read, 0 at the end of the input and also when the read fails: a failed
// read ends the input.
std::uint32_t ReadBlock(Io& io, char* buffer, std::uint32_t size) {
  for (;;) {
    ssize_t n = io.read(io, buffer, size);
    if (n >= 0) return static_cast<std::uint32_t>(n);
    if (WouldBlock(errno)) {
      io.wait(io, Channel::kInput);
    } else if (errno != EINTR) {
      return 0;
    }
  }
}

// Writes `size` bytes to standard output, going on after short writes,
// interrupted calls and a full non-blocking output until all are out.
// Returns false when a write fails or makes no progress.
bool WriteAll(Io& io, const char* bytes, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    ssize_t n = io.write(io, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::uint32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && WouldBlock(errno)) {
      io.wait(io, Channel::kOutput);
    } else {
      return false;
    }
  }
  return true;
}

// Writes the first `size` bytes of the output half and empties it. Once a
// write has failed the bytes are dropped: a stream with a gap in it would
// read as a different stream.
void Flush(Frame& frame, std::uint32_t size) {
  if (size == 0) return;
  frame.out_next = frame.out_buffer;
  if (!frame.output_lost && !WriteAll(frame.io, frame.out_buffer, size)) frame.output_lost = true;
}

// Refills the input half. Returns the first byte just read, or 0 at the end
// of the input.
[[gnu::noinline]] char Refill(Frame& frame) {
  frame.in_next = frame.in_buffer;
  frame.in_length = ReadBlock(frame.io, frame.in_buffer, kBlockSize);
  if (frame.in_length == 0) return 0;
  return *frame.in_next++;
}

// The next input byte, or 0 at the end of the input: a byte 0 in the input
// ends it too.
inline char NextChar(Frame& frame) {
  if (frame.in_next < frame.in_buffer + frame.in_length) [[likely]]
    return *frame.in_next++;
  return Refill(frame);
}

// The first byte in [p, end) that is 0, a carriage return or a line feed,
// or `end`. Sixteen bytes at a time with SSE2, else eight where the byte
// order allows, then byte by byte.
inline char* FindLineStop(char* p, char* end) {
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, lf)),
                               _mm_cmpeq_epi8(v, cr));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // Lowest set bit: the first zero byte of x (bits above it may be false).
    auto zero_bytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    while (end - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      std::uint64_t mask =
          zero_bytes(v) | zero_bytes(v ^ (kOnes * '\n')) | zero_bytes(v ^ (kOnes * '\r'));
      if (mask != 0) return p + (std::countr_zero(mask) >> 3);
      p += 8;
    }
  }
  while (p < end && *p != 0 && *p != '\n' && *p != '\r') ++p;
  return p;
}

}  // namespace

void PutSplit(Frame& frame, const char* bytes, std::int32_t count) {
  while (count > 0) {
    std::uint32_t room = static_cast<std::uint32_t>(frame.out_buffer + kBlockSize - frame.out_next);
    std::uint32_t n =
        static_cast<std::uint32_t>(count) < room ? static_cast<std::uint32_t>(count) : room;
    std::memcpy(frame.out_next, bytes, n);
    frame.out_next += n;
    bytes += n;
    count -= static_cast<std::int32_t>(n);
    if (frame.out_next == frame.out_buffer + kBlockSize) Flush(frame, kBlockSize);
  }
}

int RunFilter(Frame& frame, Converter& converter) {
  frame.io.prepare_output(frame.io);
  frame.in_buffer = frame.io.allocate(frame.io, kBufferSize);
  if (frame.in_buffer == nullptr) return 1;
  frame.out_buffer = frame.in_buffer + kBlockSize;
  frame.in_next = frame.in_buffer;
  frame.in_length = 0;  // so that the first byte asked for is read
  frame.out_next = frame.out_buffer;
  frame.line_end = frame.line;
  frame.output_lost = false;
  converter.reset(converter);

  Put(frame, kora::kStreamSignature, kora::kStreamSignatureSize);
  char* const line_full = frame.line + kLineLimit;
  auto* const convert = converter.line;
  for (;;) {
    // The ordinary bytes waiting in the input half, up to the next line end
    // or byte 0, are taken in one go, as far as the line has room.
    char* const in_end = frame.in_buffer + frame.in_length;
    char* stop = FindLineStop(frame.in_next, in_end);
    // A whole line in the input half, with no start left from the last
    // read, goes to the converter where it lies: a byte 0 is put behind
    // its first kLineLimit characters for the call and the byte there put
    // back afterwards. The converters keep nothing that points into it.
    if (frame.line_end == frame.line && stop != in_end && *stop != 0) {
      const std::size_t length =
          std::min(static_cast<std::size_t>(stop - frame.in_next), kLineLimit);
      if (length != 0) {
        char* const end = frame.in_next + length;
        const char kept = *end;
        *end = 0;
        convert(converter, frame, frame.in_next, length);
        *end = kept;
      }
      // The line feed of a CR LF would end an empty line, which yields
      // nothing: it is passed over here.
      frame.in_next = stop + 1 + (*stop == '\r' && stop + 1 != in_end && stop[1] == '\n');
      continue;
    }
    if (stop != frame.in_next) {
      std::size_t keep = std::min(static_cast<std::size_t>(stop - frame.in_next),
                                  static_cast<std::size_t>(line_full - frame.line_end));
      std::memcpy(frame.line_end, frame.in_next, keep);
      frame.line_end += keep;
      frame.in_next = stop;
    }
    // Then the byte that stopped the run, or the first one of a new read.
    char c = NextChar(frame);
    if (c == 0) break;
    if (c == '\r' || c == '\n') {
      if (frame.line_end != frame.line) {
        *frame.line_end = 0;
        convert(converter, frame, frame.line,
                static_cast<std::size_t>(frame.line_end - frame.line));
        frame.line_end = frame.line;
      }
    } else if (frame.line_end < line_full) {
      *frame.line_end++ = c;
    }
  }
  // The last line, which may have no line end.
  if (frame.line_end != frame.line) {
    *frame.line_end = 0;
    convert(converter, frame, frame.line, static_cast<std::size_t>(frame.line_end - frame.line));
  }

  const char end = static_cast<char>(kora::kMsgEnd);
  Put(frame, &end, 1);
  Flush(frame, static_cast<std::uint32_t>(frame.out_next - frame.out_buffer));
  frame.io.release(frame.io, frame.in_buffer);
  return frame.output_lost ? 1 : 0;
}

}  // namespace filters
