// Record writers and helpers used by the filters' `ProcessLine` routines
// (Parts 2.1 to 2.3). Everything is written through the frame's `Put`.
#ifndef KORA_FILTERS_RECORDS_H
#define KORA_FILTERS_RECORDS_H

#include "frame.h"

#include <cstdint>
#include <cstring>

// A `MsgNewFile` record: kind byte, the `Len` bytes of the name, a byte 0.
inline void PutNewFile(const char* Name, int32_t Len) {
  char Type = MsgNewFile;
  Put(&Type, 1);
  Put(Name, Len);
  char Zero = 0;
  Put(&Zero, 1);
}

// A `MsgText` record: kind byte, line number, column 1 (both little-endian
// 16 bits), the zero-terminated `Text` including its byte 0.
inline void PutText(uint16_t LineNo, const char* Text) {
  char Head[5];
  Head[0] = MsgText;
  uint16_t i = LineNo;
  Head[1] = static_cast<char>(i & 0xFF);
  Head[2] = static_cast<char>(i >> 8);
  i = 1;
  Head[3] = static_cast<char>(i & 0xFF);
  Head[4] = static_cast<char>(i >> 8);
  Put(Head, 5);
  Put(Text, static_cast<int32_t>(std::strlen(Text)) + 1);
}

// Reading a number: white space as C's isspace skipped, one sign,
// decimal digits up to the first non-digit; no digits give 0. The result is
// the low 16 bits of the exact value, however many digits there are.
inline uint16_t ReadNumber(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool Negative = false;
  if (*p == '+' || *p == '-') {
    Negative = *p == '-';
    ++p;
  }
  uint16_t Value = 0;
  while (*p >= '0' && *p <= '9') {
    Value = static_cast<uint16_t>(Value * 10u + static_cast<unsigned>(*p - '0'));
    ++p;
  }
  return Negative ? static_cast<uint16_t>(0u - Value) : Value;
}

// The first `C` in the zero-terminated `S` (its end when `C` is 0), or
// nullptr. The library's strchr reads the line many bytes at a time, which
// beats a byte loop even on lines of a few dozen characters.
template <class Char>
inline Char* FindChar(Char* S, char C) {
  return std::strchr(S, C);
}

// True when the zero-terminated `S` begins with the zero-terminated `Prefix`.
inline bool StartsWith(const char* S, const char* Prefix) {
  for (; *Prefix != 0; ++S, ++Prefix)
    if (*S != *Prefix) return false;  // also at the end of S
  return true;
}

#endif
