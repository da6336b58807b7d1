// SPDX-License-Identifier: MIT
#include "support/fake_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Plays the part of the system for a filter under test. RunFake builds a new FakeIo for each run,
// filters::RunFilter drives it through the functions listed in the constructor, and the counters
// in run come back as the result. Read serves the input from the consumed offset and Write appends
// to the output, after first checking the options for a failure due on this call. EAGAIN raises a
// blocked flag that Wait clears, so a call made while it is up counts as a busy retry.
void PrepareOutput(filters::Io&) {}

ssize_t Read(filters::Io& io, char* buffer, std::size_t size) {
  FakeIo& fake = static_cast<FakeIo&>(io);
  const FakeIoOptions& options = fake.options;
  FakeRun& run = fake.run;
  ++run.read_calls;
  if (fake.input_blocked) ++run.busy_retries;
  if (options.read_eintr_every > 0 &&
      run.read_calls % static_cast<std::size_t>(options.read_eintr_every) == 0)
    return errno = EINTR, -1;
  // EINTR is checked first and wins a tie: with read_eintr_every 2 and read_eagain_every 4, EAGAIN
  // never comes.
  if (options.read_eagain_every > 0 &&
      run.read_calls % static_cast<std::size_t>(options.read_eagain_every) == 0) {
    fake.input_blocked = true;
    return errno = EAGAIN, -1;
  }
  std::size_t left = fake.input.size() - run.consumed;
  if (left == 0) {
    if (options.read_fails_at_end) return errno = EIO, -1;
    return 0;
  }
  std::size_t n = std::min(left, size);
  // The index moves on only when bytes are delivered. With pieces 1 and 5 and 8 bytes of input,
  // large requests return 1, 5, 1 and 1.
  if (!options.read_pieces.empty())
    n = std::min(n, options.read_pieces[fake.next_piece++ % options.read_pieces.size()]);
  std::memcpy(buffer, fake.input.data() + run.consumed, n);
  run.consumed += n;
  return static_cast<ssize_t>(n);
}

ssize_t Write(filters::Io& io, const char* buffer, std::size_t size) {
  FakeIo& fake = static_cast<FakeIo&>(io);
  const FakeIoOptions& options = fake.options;
  const std::size_t call = ++fake.run.write_calls;
  if (fake.output_blocked) ++fake.run.busy_retries;
  if (options.write_fails) return errno = EPIPE, -1;
  // Calls count from 1, so the default 0 matches none.
  if (call == options.write_fails_at) return errno = EIO, -1;
  if (options.write_eintr_every > 0 &&
      call % static_cast<std::size_t>(options.write_eintr_every) == 0)
    return errno = EINTR, -1;
  if (options.write_eagain_every > 0 &&
      call % static_cast<std::size_t>(options.write_eagain_every) == 0) {
    fake.output_blocked = true;
    return errno = EAGAIN, -1;
  }
  std::size_t n = options.write_max > 0 ? std::min(size, options.write_max) : size;
  fake.run.out.append(buffer, n);
  fake.run.writes.push_back(n);
  return static_cast<ssize_t>(n);
}

void Wait(filters::Io& io, filters::Channel channel) {
  FakeIo& fake = static_cast<FakeIo&>(io);
  bool& blocked = channel == filters::Channel::kInput ? fake.input_blocked : fake.output_blocked;
  if (!blocked) ++fake.run.stray_waits;
  ++(channel == filters::Channel::kInput ? fake.run.input_waits : fake.run.output_waits);
  blocked = false;
}

char* Allocate(filters::Io& io, std::size_t size) {
  FakeIo& fake = static_cast<FakeIo&>(io);
  ++fake.run.allocs;
  if (fake.options.alloc_fails) return nullptr;
  // Serves one buffer at a time, as a later assign may move the bytes.
  fake.heap.assign(size, 0x55);  // no help from an earlier run's bytes
  return fake.heap.data();
}

// The memory stays the fake's until it ends.
void Release(filters::Io&, char*) {}

}  // namespace

FakeIo::FakeIo(std::string_view fed, const FakeIoOptions& chosen)
    : Io{PrepareOutput, Read, Write, Wait, Allocate, Release}, input(fed), options(chosen) {}

FakeRun RunFake(filters::Converter& converter, std::string_view input,
                const FakeIoOptions& options) {
  FakeIo io(input, options);
  filters::Frame frame(io);
  io.run.status = filters::RunFilter(frame, converter);
  return io.run;
}
