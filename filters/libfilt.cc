// SPDX-License-Identifier: MIT
// libfilt: the messages of the import-library builder, read on standard
// input, as a message stream on standard output.
#include "converters.h"
#include "system_io.h"

int main() {
  filters::SystemIo io;
  filters::Frame frame(io);
  filters::LibConverter converter;
  return filters::RunFilter(frame, converter);
}
