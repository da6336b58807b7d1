// SPDX-License-Identifier: MIT
// POSIX file helpers the programs share: writing a whole block, reading
// what has come, and finding a name in a directory without regard to ASCII
// case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Writes all `size` bytes, going on after partial and interrupted writes
// and waiting in poll(2) while a non-blocking descriptor has no room; false
// when a write fails (errno tells why).
bool WriteAll(int fd, const void* bytes, std::size_t size);

// Reads what descriptor `fd` has, at most `size` bytes: the count, 0 at the
// end of the input, -1 on an error (errno tells). An interrupted read is
// tried again; a non-blocking descriptor with nothing yet is waited for in
// poll(2), not taken for the end.
long ReadSome(int fd, void* buffer, std::size_t size);

// The names of a directory's entries ("" is the current directory), "."
// and ".." left out, in byte order; none when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& dir);

// Of names in byte order, the one that is `wanted` exactly, else the first
// that equals it ignoring ASCII case; empty when none does.
std::string PickIgnoringCase(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace common
