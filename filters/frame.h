// The filter frame shared by hrcfilt, prcfilt and libfilt.
#ifndef KORA_FILTERS_FRAME_H
#define KORA_FILTERS_FRAME_H

#include <cstdint>
#include <cstring>

// Kind bytes of the message stream's records.
enum : char { MsgNewFile = 0x00, MsgText = 0x01, MsgEnd = 0x7F };

// The frame's state.
extern uint32_t BufSize;
extern uint32_t CurBufLen;
extern char* InBuffer;
extern char* OutBuffer;
extern char* CurInPtr;
extern char* CurOutPtr;
extern char Line[133];
extern char* LinePtr;
extern char EndMark;

// Runs the whole filter, as the program's main; returns the exit status.
// Every piece of state (the frame's and the filter's, via
// `InitProcessLine`) is set up afresh, so it may be run more than once in
// one process.
int FilterMain();

// The general case of `Put` (in frame.cc): byte after byte in effect,
// writing the output half out each time it fills.
void PutSplit(const char* S, int32_t Len);

// Appends `Len` bytes from `S` to the output half, writing it out when full.
// The common case, bytes that leave the half not yet full, is done here.
inline void Put(const char* S, int32_t Len) {
  if (Len > 0 && static_cast<uint32_t>(Len) < static_cast<uint32_t>(OutBuffer + BufSize - CurOutPtr)) {
    std::memcpy(CurOutPtr, S, static_cast<uint32_t>(Len));
    CurOutPtr += Len;
    return;
  }
  PutSplit(S, Len);
}

// Writes the first `Size` bytes of the output half to standard output.
void flushOut(uint32_t Size);

// Supplied by each filter (Parts 2.2, 2.3).
void ProcessLine(char* Line);

// Supplied by each filter: gives `ProcessLine`'s own memory its state at
// start (`szLastName` empty). Called by `FilterMain` before the signature.
void InitProcessLine();

#endif
