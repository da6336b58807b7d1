// Platform layer of the filter frame: the raw read from standard
// input and the raw write to standard output (DosRead on handle 0 and
// DosWrite on handle 1 on OS/2), and the heap request for the one buffer.
//
// The system calls go through `RawSys`, a table of routines that tests may
// replace to watch or disturb the calls; the program uses the default table.
#ifndef KORA_FILTERS_RAW_IO_H
#define KORA_FILTERS_RAW_IO_H

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct RawSysTable {
  ssize_t (*Read)(int Fd, void* Buf, size_t Size);
  ssize_t (*Write)(int Fd, const void* Buf, size_t Size);
  void* (*Alloc)(size_t Size);
};

// The table in use; starts as `DefaultRawSys`.
extern RawSysTable RawSys;
extern const RawSysTable DefaultRawSys;

// Prepares standard output: binary mode (nothing to do on POSIX), SIGPIPE
// and SIGXFSZ ignored, so that a reader that goes away or a file-size limit
// turns into a failed write.
void RawSetup();

// Reads up to `Size` bytes from handle 0 into `Buf`; the count read is
// stored in `*Got`. An interrupted call is retried. Returns false when the
// read fails (then `*Got` is 0).
bool RawRead(char* Buf, uint32_t Size, uint32_t* Got);

// Writes `Size` bytes from `Buf` to handle 1, continuing after partial
// writes and retrying interrupted calls until all are out or a write fails.
// The count written is stored in `*Written`. Returns false on failure.
bool RawWrite(const char* Buf, uint32_t Size, uint32_t* Written);

// Obtains `Size` bytes from the heap, or nullptr.
void* RawAlloc(uint32_t Size);

#endif
