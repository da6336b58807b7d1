// Memory and the new-file rule shared by hrcfilt and prcfilt.
#ifndef KORA_FILTERS_RC_COMMON_H
#define KORA_FILTERS_RC_COMMON_H

#include "records.h"

#include <cstring>

// The file name most recently written in a `MsgNewFile` record for a
// positioned message; empty at start.
extern char szLastName[260];

// The new-file rule: when `szLastName` is empty or differs from the name
// (the `Len` bytes at `Name`, compared byte for byte), write a `MsgNewFile`
// record with the name and remember it. The line is not changed.
inline void NewFileRule(const char* Name, int32_t Len) {
  if (szLastName[0] != 0 && std::strlen(szLastName) == static_cast<size_t>(Len) &&
      std::memcmp(szLastName, Name, static_cast<size_t>(Len)) == 0)
    return;
  PutNewFile(Name, Len);
  std::memcpy(szLastName, Name, static_cast<size_t>(Len));
  szLastName[Len] = 0;
}

#endif
