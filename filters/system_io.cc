// SPDX-License-Identifier: MIT
#include "system_io.h"

#include <poll.h>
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

// Sleeps in poll(2) until descriptor 0 has input or descriptor 1 has room.
// An interrupted poll or one that reports the end or an error returns too:
// the read or write tried next tells what happened.
void Wait(Io&, Channel channel) {
  pollfd fd = channel == Channel::kInput ? pollfd{0, POLLIN, 0} : pollfd{1, POLLOUT, 0};
  ::poll(&fd, 1, -1);
}

char* Allocate(Io&, std::size_t size) { return static_cast<char*>(std::malloc(size)); }

void Release(Io&, char* memory) { std::free(memory); }

}  // namespace

SystemIo::SystemIo() : Io{PrepareOutput, ReadInput, WriteOutput, Wait, Allocate, Release} {}

}  // namespace filters
