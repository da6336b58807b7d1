// SPDX-License-Identifier: MIT
#include <cstring>

#include "converters.h"

namespace filters {

namespace {

void Reset(Converter& self) { static_cast<HrcConverter&>(self).last_file.Clear(); }

void ConvertLine(Converter& self, Frame& frame, const char* line, std::size_t length) {
  const char* const line_end = line + length;
  LastFile& last_file = static_cast<HrcConverter&>(self).last_file;
  // Does the line hold ": ", and does it hold ": -"? One pass over its colons.
  const char* first_colon = nullptr;
  bool colon_space = false;
  bool colon_space_hyphen = false;
  ForEachByte(line, line_end, ':', [&](const char* p) {
    if (first_colon == nullptr) first_colon = p;
    if (p[1] != ' ') return false;
    colon_space = true;
    colon_space_hyphen = p[2] == '-';
    return colon_space_hyphen;
  });
  if (colon_space && !colon_space_hyphen) {
    // A positioned message; the word before the first space is not used.
    if (StartsWith(line, "Syntax:")) return;                // the usage line
    const char* name = FirstByte(line, line_end, ' ') + 1;  // ": " holds a space
    const char* name_end = FirstByte(name, line_end, ' ');
    if (name_end == nullptr) return;  // no space after the name: nothing
    last_file.Announce(frame, name, static_cast<std::int32_t>(name_end - name));
    // The text begins after the line's first colon: a drive letter in the
    // name moves it.
    PutText(frame, ReadNumber(name_end + 1), first_colon + 1, line_end);
    return;
  }
  // A general message: the whole line at line 1, in a record of the file
  // last named, which stays the one remembered.
  if (StartsWith(line, "Error") || StartsWith(line, "Illegal")) {
    PutNewFile(frame, last_file.name, last_file.length);
    PutText(frame, 1, line, line_end);
  }
}

}  // namespace

HrcConverter::HrcConverter() : Converter{Reset, ConvertLine} {}

}  // namespace filters
