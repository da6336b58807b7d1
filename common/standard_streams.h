// SPDX-License-Identifier: MIT
// The three standard descriptors, made safe to rely on.
#pragma once

#include <string_view>

namespace common {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later takes its number and receives what
// is meant for standard output or standard error.
void OpenClosedStandardStreams();

// A program's standard output, written whole through WriteAll whatever the
// descriptor is (a non-blocking pipe with a slow reader gets every byte).
// The first write that fails is reported once on standard error, as
// "PROGRAM: writing standard output: REASON"; what comes after it is
// dropped, since output with a gap in it would read as other output.
class StandardOutput {
 public:
  explicit StandardOutput(const char* program) : program_(program) {}
  // False once a write has failed, this one or an earlier one.
  bool Write(std::string_view bytes);
  bool lost() const { return lost_; }

 private:
  const char* program_;
  bool lost_ = false;
};

}  // namespace common
