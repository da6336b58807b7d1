/*
 * Runs FilterMain in-process on a string instead of real handles. RunFake points the shared State
 * at its arguments and result, swaps the three fakes into RawSys, and restores the default table
 * afterwards. Since the fakes reach everything through State, runs must not overlap.
 */
#include "fake_io.h"

#include "frame.h"
#include "raw_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct FakeState {
  const std::string* Input;
  const FakeIoOptions* Options;
  FakeRun* Run;
  size_t NextPiece;
  size_t WriteCalls;
};
FakeState State;
alignas(16) char Heap[64000];  // given out by the fake allocator, reused by every run

ssize_t FakeRead(int Fd, void* Buf, size_t Size) {
  if (Fd != 0) return errno = EBADF, -1;
  FakeRun& Run = *State.Run;
  const FakeIoOptions& Opt = *State.Options;
  ++Run.ReadCalls;
  // Counted from 1: with 3, calls 3, 6 and 9 fail; with 1, no read gets through.
  if (Opt.ReadEintrEvery > 0 && Run.ReadCalls % static_cast<size_t>(Opt.ReadEintrEvery) == 0)
    return errno = EINTR, -1;
  size_t Left = State.Input->size() - Run.Consumed;
  if (Left == 0) {
    if (Opt.ReadFailsAtEnd) return errno = EIO, -1;
    return 0;
  }
  size_t n = std::min(Left, Size);
  if (!Opt.ReadPieces.empty()) {
    // Interrupted reads use up no piece: {3, 5} over 10 bytes gives 3, 5, then 2. A piece of 0
    // would look like end of input.
    n = std::min(n, Opt.ReadPieces[State.NextPiece++ % Opt.ReadPieces.size()]);
  }
  std::memcpy(Buf, State.Input->data() + Run.Consumed, n);
  Run.Consumed += n;
  return static_cast<ssize_t>(n);
}

ssize_t FakeWrite(int Fd, const void* Buf, size_t Size) {
  if (Fd != 1) return errno = EBADF, -1;
  FakeRun& Run = *State.Run;
  const FakeIoOptions& Opt = *State.Options;
  ++State.WriteCalls;
  if (Opt.WriteFails) return errno = EPIPE, -1;
  if (Opt.WriteEintrEvery > 0 && State.WriteCalls % static_cast<size_t>(Opt.WriteEintrEvery) == 0)
    return errno = EINTR, -1;
  size_t n = Opt.WriteMax > 0 ? std::min(Size, Opt.WriteMax) : Size;
  // Only the n accepted bytes are kept, so a caller must resend the rest.
  Run.Out.append(static_cast<const char*>(Buf), n);
  Run.Writes.push_back(n);
  return static_cast<ssize_t>(n);
}

void* FakeAlloc(size_t Size) {
  ++State.Run->Allocs;
  if (State.Options->AllocFails || Size > sizeof Heap) return nullptr;
  // Each successful request returns this same block, wiping what an earlier one held.
  std::memset(Heap, 0x55, sizeof Heap);  // no help from an earlier run's bytes
  return Heap;
}

}  // namespace

FakeRun RunFake(const std::string& Input, const FakeIoOptions& Options) {
  FakeRun Run;
  State = FakeState{&Input, &Options, &Run, 0, 0};
  RawSys = RawSysTable{FakeRead, FakeWrite, FakeAlloc};
  Run.Status = FilterMain();
  RawSys = DefaultRawSys;
  return Run;
}
