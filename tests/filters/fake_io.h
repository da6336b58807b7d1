// Runs the filter frame in-process with the raw I/O layer's system calls
// replaced by fakes (the `RawSys` seam), recording what is written.
#ifndef KORA_TESTS_FILTERS_FAKE_IO_H
#define KORA_TESTS_FILTERS_FAKE_IO_H

#include <cstddef>
#include <string>
#include <vector>

struct FakeIoOptions {
  // Largest count each read returns, used in turn (empty: as much as asked).
  std::vector<size_t> ReadPieces;
  // Every n-th read call fails with EINTR before it reads (0: never).
  int ReadEintrEvery = 0;
  // At the end of the input the read fails with EIO instead of returning 0.
  bool ReadFailsAtEnd = false;
  // Largest count each write takes (0: the whole request): partial writes.
  size_t WriteMax = 0;
  // Every n-th write call fails with EINTR (0: never).
  int WriteEintrEvery = 0;
  // Every write fails with EPIPE.
  bool WriteFails = false;
  // The heap has no buffer to give.
  bool AllocFails = false;
};

struct FakeRun {
  int Status = -1;
  std::string Out;                  // bytes written to handle 1
  std::vector<size_t> Writes;       // the count of each write call that wrote
  size_t ReadCalls = 0;             // read calls, interrupted ones included
  size_t Consumed = 0;              // input bytes read
  size_t Allocs = 0;                // heap requests
};

FakeRun RunFake(const std::string& Input, const FakeIoOptions& Options = {});

#endif
