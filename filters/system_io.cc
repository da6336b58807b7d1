#include "system_io.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace filters {

namespace {

// Output needs no binary mode here: no byte written is translated. A reader
// that goes away, or an output file at its size limit, must make a write
// fail rather than end the filter, so SIGPIPE and SIGXFSZ are ignored.
void PrepareOutput(Io&) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

ssize_t ReadInput(Io&, char* buffer, std::size_t size) { return ::read(0, buffer, size); }

ssize_t WriteOutput(Io&, const char* buffer, std::size_t size) { return ::write(1, buffer, size); }

char* Allocate(Io&, std::size_t size) { return static_cast<char*>(std::malloc(size)); }

void Release(Io&, char* memory) { std::free(memory); }

}  // namespace

SystemIo::SystemIo() : Io{PrepareOutput, ReadInput, WriteOutput, Allocate, Release} {}

}  // namespace filters
