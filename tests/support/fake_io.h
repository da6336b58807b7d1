// SPDX-License-Identifier: MIT
// The filters' Io as a fake: it feeds a given input in pieces of chosen
// sizes, can interrupt or fail reads, writes and the heap, can make reads and
// writes report EAGAIN as non-blocking descriptors do, and records what the
// frame wrote, how, and how it waited. Used by the filters' tests and fuzz
// targets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame.h"

struct FakeIoOptions {
  // Largest count each read returns, used in turn (empty: as much as asked).
  std::vector<std::size_t> read_pieces;
  // Every n-th read call fails with EINTR before it reads (0: never).
  int read_eintr_every = 0;
  // Every n-th read call fails with EAGAIN, as a non-blocking input that has
  // nothing yet (0: never); after it the frame must wait.
  int read_eagain_every = 0;
  // At the end of the input the read fails with EIO instead of returning 0.
  bool read_fails_at_end = false;
  // Largest count each write takes (0: the whole request): partial writes.
  std::size_t write_max = 0;
  // Every n-th write call fails with EINTR (0: never).
  int write_eintr_every = 0;
  // Every n-th write call fails with EAGAIN, as a full non-blocking output
  // (0: never).
  int write_eagain_every = 0;
  // Every write fails with EPIPE.
  bool write_fails = false;
  // The n-th write call fails with EIO, and only that one (0: none).
  std::size_t write_fails_at = 0;
  // The heap has no buffer to give.
  bool alloc_fails = false;
};

// What one run did.
struct FakeRun {
  int status = -1;
  std::string out;                  // bytes written to standard output
  std::vector<std::size_t> writes;  // the count of each write call that wrote
  std::size_t read_calls = 0;       // read calls, interrupted ones included
  std::size_t consumed = 0;         // input bytes read
  std::size_t write_calls = 0;      // write calls, failed ones included
  std::size_t allocs = 0;           // heap requests
  std::size_t input_waits = 0;      // waits for input after EAGAIN
  std::size_t output_waits = 0;     // waits for room after EAGAIN
  std::size_t stray_waits = 0;      // waits without an EAGAIN just before
  std::size_t busy_retries = 0;     // calls again after EAGAIN without a wait
};

struct FakeIo : filters::Io {
  FakeIo(std::string_view fed, const FakeIoOptions& chosen);

  std::string_view input;
  const FakeIoOptions& options;
  FakeRun run;
  std::size_t next_piece = 0;
  bool input_blocked = false;   // the last read failed with EAGAIN
  bool output_blocked = false;  // the last write failed with EAGAIN
  std::vector<char> heap;
};

// Runs the frame with `converter` over `input` and returns what it did.
FakeRun RunFake(filters::Converter& converter, std::string_view input,
                const FakeIoOptions& options = {});
