// SPDX-License-Identifier: MIT
// hrcfilt: the messages of the kit's resource compiler HRC, read on standard
// input, as a message stream on standard output.
#include "converters.h"
#include "system_io.h"

int main() {
  filters::SystemIo io;
  filters::Frame frame(io);
  filters::HrcConverter converter;
  return filters::RunFilter(frame, converter);
}
