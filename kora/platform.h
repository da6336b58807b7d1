// The few services of the operating system that the compiler uses: finding
// a file by name, reading the script in text mode, creating, replacing and
// deleting the configuration file, and the time of day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// A script opened for reading in text mode: carriage returns are dropped and
// the text ends in front of the first byte 26.
struct TextReader {
  int fd = -1;
  bool at_end = false;  // a byte 26 or the end of the file was reached
};

bool OpenText(TextReader& reader, const std::string& path);
// The length of the open file on disk, or -1.
long long TextLength(const TextReader& reader);
// Reads up to `capacity` bytes of text; returns their number (0 at the end)
// or -1 when the read fails.
long ReadText(TextReader& reader, std::uint8_t* buffer, std::size_t capacity);
void CloseText(TextReader& reader);

// True when the file can be opened for reading.
bool CanOpenForReading(const std::string& path);
// Opens the file for appending, which creates it empty when it is missing
// and leaves an existing file's content as it is, and closes it again.
void CreateForAppend(const std::string& path);
// Removes the file a name stands for (behind a symbolic link, its target).
void RemoveFile(const std::string& path);

// Replaces the file's content with the bytes: they go into a new file in the
// same directory (behind a symbolic link, the link's target's directory),
// which is then renamed over the file, so a failure anywhere leaves the old
// content in place. An existing file keeps its permission bits. Returns
// false on any failure, after removing the new file.
bool ReplaceFileContent(const std::string& path, const std::uint8_t* bytes, std::size_t size);

struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The local time of day.
ClockTime ReadClock();

}  // namespace kora
