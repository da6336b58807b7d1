// The filter frame: one 64000-byte buffer split into an input
// half and an output half, line assembly, and the message stream's
// signature and end record.
#include "frame.h"

#include "raw_io.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint32_t BufSize;
uint32_t CurBufLen;
char* InBuffer;
char* OutBuffer;
char* CurInPtr;
char* CurOutPtr;
char Line[133];
char* LinePtr;
char EndMark;

namespace {

const char Signature[10] = {'H', 'V', '#', 'P', 'I', 'P', '#', 'O', 'K', 0};

// Steps 2 and 3 of `NextChar`: refill the input half. Returns 0 at the end
// of the input, otherwise the first byte just read.
[[gnu::noinline]] char Refill() {
  CurInPtr = InBuffer;
  uint32_t Got = 0;
  bool Ok = RawRead(InBuffer, BufSize, &Got);
  CurBufLen = Got;
  if (!Ok || Got == 0) return 0;
  return *CurInPtr++;
}

inline char NextChar() {
  if (CurInPtr < InBuffer + CurBufLen) [[likely]]
    return *CurInPtr++;
  return Refill();
}

// The first byte in [P, E) that is 0, a carriage return or a line feed,
// or E. Sixteen bytes at a time with SSE2, else eight where the byte order
// allows, then byte by byte.
inline char* FindLineStop(char* P, char* E) {
#if defined(__SSE2__)
  const __m128i Nul = _mm_setzero_si128();
  const __m128i Lf = _mm_set1_epi8('\n');
  const __m128i Cr = _mm_set1_epi8('\r');
  while (E - P >= 16) {
    __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    __m128i Hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(V, Nul), _mm_cmpeq_epi8(V, Lf)),
                               _mm_cmpeq_epi8(V, Cr));
    unsigned M = static_cast<unsigned>(_mm_movemask_epi8(Hit));
    if (M != 0) return P + std::countr_zero(M);
    P += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t Highs = 0x8080808080808080u;
    // Lowest set bit: the first zero byte of X (bits above it may be false).
    auto ZeroBytes = [](uint64_t X) { return (X - Ones) & ~X & Highs; };
    while (E - P >= 8) {
      uint64_t V;
      std::memcpy(&V, P, 8);
      uint64_t M = ZeroBytes(V) | ZeroBytes(V ^ (Ones * '\n')) | ZeroBytes(V ^ (Ones * '\r'));
      if (M != 0) return P + (std::countr_zero(M) >> 3);
      P += 8;
    }
  }
  while (P < E && *P != 0 && *P != '\n' && *P != '\r') ++P;
  return P;
}

}  // namespace

void flushOut(uint32_t Size) {
  if (Size == 0) return;
  CurOutPtr = OutBuffer;
  uint32_t bytes;
  (void)RawWrite(OutBuffer, Size, &bytes);  // result and count not examined
}

void PutSplit(const char* S, int32_t Len) {
  while (Len > 0) {
    uint32_t Room = static_cast<uint32_t>(OutBuffer + BufSize - CurOutPtr);
    uint32_t n = static_cast<uint32_t>(Len) < Room ? static_cast<uint32_t>(Len) : Room;
    std::memcpy(CurOutPtr, S, n);
    CurOutPtr += n;
    S += n;
    Len -= static_cast<int32_t>(n);
    if (CurOutPtr == OutBuffer + BufSize) flushOut(BufSize);
  }
}

int FilterMain() {
  // 1. Standard output in binary mode.
  RawSetup();
  // 2. The one buffer.
  BufSize = 64000;
  InBuffer = static_cast<char*>(RawAlloc(BufSize));
  if (InBuffer == nullptr) return 1;
  // 3. Split it and start empty.
  CurInPtr = InBuffer;
  BufSize /= 2;
  OutBuffer = InBuffer + BufSize;
  CurOutPtr = OutBuffer;
  LinePtr = Line;
  CurBufLen = 0;
  InitProcessLine();
  // 4. The signature.
  Put(Signature, 10);
  // 5. The lines.
  char* const LineFull = Line + 132;
  for (;;) {
    // The ordinary bytes waiting in the input half, up to the next line end
    // or byte 0, take the last branch below in one go.
    char* Stop = FindLineStop(CurInPtr, InBuffer + CurBufLen);
    if (Stop != CurInPtr) {
      size_t Keep = std::min(static_cast<size_t>(Stop - CurInPtr), static_cast<size_t>(LineFull - LinePtr));
      std::memcpy(LinePtr, CurInPtr, Keep);  // the rest of a long line is discarded
      LinePtr += Keep;
      CurInPtr = Stop;
    }
    // Then the byte that stopped the run, or the first one of a new read.
    char c = NextChar();
    if (c == 0) break;
    if (c == '\r' || c == '\n') {
      *LinePtr = 0;
      ProcessLine(Line);
      LinePtr = Line;
    } else if (LinePtr < LineFull) {
      *LinePtr++ = c;
    }
  }
  // 6. The last line.
  *LinePtr = 0;
  ProcessLine(Line);
  // 7. The end record.
  EndMark = MsgEnd;  // 127
  Put(&EndMark, 1);
  // 8. What is left.
  flushOut(static_cast<uint32_t>(CurOutPtr - OutBuffer));
  return 0;
}
