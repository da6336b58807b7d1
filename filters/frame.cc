// SPDX-License-Identifier: MIT
#include "frame.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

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

}  // namespace

std::uint32_t Refill(Frame& frame) {
  frame.in_length = ReadBlock(frame.io, frame.in_buffer, kBlockSize);
  return frame.in_length;
}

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
  frame.in_length = 0;
  frame.out_next = frame.out_buffer;
  frame.line_end = frame.line;
  frame.output_lost = false;
  converter.reset(converter);

  Put(frame, kora::kStreamSignature, kora::kStreamSignatureSize);
  converter.cut_lines(converter, frame);

  const char end = static_cast<char>(kora::kMsgEnd);
  Put(frame, &end, 1);
  Flush(frame, static_cast<std::uint32_t>(frame.out_next - frame.out_buffer));
  frame.io.release(frame.io, frame.in_buffer);
  return frame.output_lost ? 1 : 0;
}

}  // namespace filters
