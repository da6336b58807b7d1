// SPDX-License-Identifier: MIT
// prcfilt: the messages of the platform resource compiler RC, read on
// standard input, as a message stream on standard output.
#include "converters.h"
#include "system_io.h"

int main() {
  filters::SystemIo io;
  filters::Frame frame(io);
  filters::PrcConverter converter;
  return filters::RunFilter(frame, converter);
}
