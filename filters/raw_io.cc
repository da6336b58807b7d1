#include "raw_io.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {
ssize_t SysRead(int Fd, void* Buf, size_t Size) { return ::read(Fd, Buf, Size); }
ssize_t SysWrite(int Fd, const void* Buf, size_t Size) { return ::write(Fd, Buf, Size); }
void* SysAlloc(size_t Size) { return std::malloc(Size); }
}  // namespace

const RawSysTable DefaultRawSys = {SysRead, SysWrite, SysAlloc};
RawSysTable RawSys = DefaultRawSys;

// Binary mode needs nothing on POSIX: no byte written is translated. A
// reader that went away, or an output file at its size limit, makes the
// write fail (and be ignored) instead of ending the filter.
void RawSetup() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool RawRead(char* Buf, uint32_t Size, uint32_t* Got) {
  *Got = 0;
  for (;;) {
    ssize_t n = RawSys.Read(0, Buf, Size);
    if (n >= 0) {
      *Got = static_cast<uint32_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool RawWrite(const char* Buf, uint32_t Size, uint32_t* Written) {
  uint32_t Done = 0;
  while (Done < Size) {
    ssize_t n = RawSys.Write(1, Buf + Done, Size - Done);
    if (n > 0) {
      Done += static_cast<uint32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // hard error (or a write that makes no progress): give up
    }
  }
  *Written = Done;
  return Done == Size;
}

void* RawAlloc(uint32_t Size) { return RawSys.Alloc(Size); }
