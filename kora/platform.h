// SPDX-License-Identifier: MIT
// The few services of the operating system that the compiler uses: finding
// a file by name, reading the script, and the time of day. The configuration
// file is written through common/safe_output.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/safe_output.h"

namespace kora {

// The name on disk for a name as the user wrote it: the name itself when an
// entry of exactly that name exists, else the entry of its directory whose
// name equals the last component ignoring ASCII case (the first in byte
// order), else the name unchanged.
std::string ResolveFileName(const std::string& name);

// The text-mode rules of a script, applied in place to bytes read from it:
// carriage returns are dropped, and the text ends in front of the first
// byte 26 (`ended` is then set). Returns the number of bytes kept.
std::size_t KeepTextModeBytes(std::uint8_t* bytes, std::size_t count, bool& ended);

// A script file opened for reading.
struct ScriptReader {
  int fd = -1;
};

bool OpenScript(ScriptReader& reader, const std::string& path);

// What the open script file is: its identity, and its length on disk when
// it is a regular file (-1 for a FIFO, a device and the like, whose length
// only reading tells).
struct ScriptInfo {
  common::FileId id;
  long long length = -1;
};
bool DescribeScript(const ScriptReader& reader, ScriptInfo& info);

// Reads raw bytes until the end of the file or until `capacity` bytes are
// in; returns their number, or -1 when a read fails.
long ReadScriptBytes(ScriptReader& reader, std::uint8_t* buffer, std::size_t capacity);
void CloseScript(ScriptReader& reader);

struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The local time of day.
ClockTime ReadClock();

}  // namespace kora
