// SPDX-License-Identifier: MIT
// The frame the three filters share: it reads a tool's output, cuts it into
// lines for the filter's converter, and writes the message stream (the
// signature, what the converter puts, the end record) in blocks of 32000
// bytes. The system is reached only through the Io the frame is given.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace filters {

// Which end a filter waits on when a non-blocking descriptor has nothing to
// give or no room to take.
enum class Channel { kInput, kOutput };

// A filter's standard input and output and its heap, as the routines the
// frame calls with the Io itself. The programs use SystemIo; tests give a
// fake that feeds input and records the calls.
struct Io {
  // Readies standard output for the stream; called first, once a run.
  void (*prepare_output)(Io& io);
  // As read(2) on standard input and write(2) on standard output: the count
  // moved, or -1 with errno set.
  ssize_t (*read)(Io& io, char* buffer, std::size_t size);
  ssize_t (*write)(Io& io, const char* buffer, std::size_t size);
  // Returns once `channel` can be read or written again, after a read or a
  // write failed with EAGAIN (or EWOULDBLOCK): a non-blocking descriptor.
  void (*wait)(Io& io, Channel channel);
  // `size` bytes for the frame's buffer, or nullptr; given back to
  // `release` at the end of the run.
  char* (*allocate)(Io& io, std::size_t size);
  void (*release)(Io& io, char* memory);
};

// One half of the buffer: the largest read and the size of an output block.
inline constexpr std::uint32_t kBlockSize = 32000;
inline constexpr std::uint32_t kBufferSize = 2 * kBlockSize;
// The characters of a line that reach the converter; the rest are dropped.
inline constexpr std::size_t kLineLimit = 132;

// A line's first 16 bytes can be read wherever it lies: in the input half,
// which the output half follows, or in the frame's own line.
static_assert(kBufferSize - kBlockSize >= 16 && kLineLimit + 1 >= 16);

// The state of one run. RunFilter sets every field but `io` afresh, so one
// frame may run any number of times.
struct Frame {
  explicit Frame(Io& system) : io(system) {}

  Io& io;
  char* in_buffer = nullptr;       // the one buffer; its first half holds input
  char* out_buffer = nullptr;      // in_buffer + kBlockSize: the output half
  std::uint32_t in_length = 0;     // bytes the last read put in the input half
  char* out_next = nullptr;        // the next free byte of the output half
  char line[kLineLimit + 1] = {};  // the line being assembled, then a byte 0
  char* line_end = nullptr;        // the next free position in `line`
  bool output_lost = false;        // a write failed: nothing more is written
};

// Turns the lines of one tool's output into records, written with Put. Each
// filter's converter extends it with its own memory (converters.h).
struct Converter {
  // Forgets what earlier lines left behind; called at the start of each run.
  void (*reset)(Converter& self);
  // One line of `length` characters, without its line end, followed by a
  // byte 0; a line holds no byte 0 of its own. An empty line yields nothing
  // in any filter, so the frame passes only lines of one character or more.
  // The 16 bytes from the line's start can be read even when the line is
  // shorter (those past its byte 0 mean nothing).
  void (*line)(Converter& self, Frame& frame, const char* line, std::size_t length);
  // Reads the whole input and hands its lines to `line`: CutLines<line>
  // (line_cutter.h), built with the converter's own line function.
  void (*cut_lines)(Converter& self, Frame& frame);
};

// Converts all of standard input into one message stream on standard
// output. Returns the exit status: 0, or 1 when the buffer cannot be had
// (nothing is written then) or a write failed. A failed read ends the input;
// after a failed write the input is still read to its end, so that the tool
// feeding the filter is not stopped, but nothing more is written. A read or
// write that would block waits and goes on.
int RunFilter(Frame& frame, Converter& converter);

// Reads the next block of input into the input half. Returns the count of
// bytes read, 0 at the end of the input: a failed read ends it too.
std::uint32_t Refill(Frame& frame);

// Put for bytes that fill the output half: writes each full half out.
void PutSplit(Frame& frame, const char* bytes, std::int32_t count);

// Appends `count` bytes to the output half; nothing when `count` is 0 or
// less. The frame knows nothing of records: one may span two blocks.
inline void Put(Frame& frame, const char* bytes, std::int32_t count) {
  if (count > 0 && static_cast<std::uint32_t>(count) <
                       static_cast<std::uint32_t>(frame.out_buffer + kBlockSize - frame.out_next)) {
    std::memcpy(frame.out_next, bytes, static_cast<std::uint32_t>(count));
    frame.out_next += count;
    return;
  }
  PutSplit(frame, bytes, count);
}

}  // namespace filters
