// SPDX-License-Identifier: MIT
// The three standard descriptors, made safe to rely on.
#pragma once

namespace common {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later takes its number and receives what
// is meant for standard output or standard error.
void OpenClosedStandardStreams();

}  // namespace common
