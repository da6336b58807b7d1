// SPDX-License-Identifier: MIT
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "converters.h"
#include "line_cutter.h"

namespace filters {

namespace {

void Reset(Converter& self) { static_cast<HrcConverter&>(self).last_file.Clear(); }

// What a line's colons and spaces tell: whether it holds ": " but no ": -"
// (a positioned message), and for one, its first colon and its first two
// spaces, or null where it has none.
struct Marks {
  bool positioned = false;
  const char* first_colon = nullptr;
  const char* first_space = nullptr;
  const char* second_space = nullptr;
};

// A line of at most 64 bytes, from the bits of its colons and spaces.
[[gnu::always_inline]] inline Marks ShortLineMarks(const char* line, std::size_t length) {
  std::uint64_t colons;
  std::uint64_t spaces;
  FindTwoBytes(line, length, ':', ' ', colons, spaces);
  Marks marks;
  std::uint64_t pairs = colons & (spaces >> 1);  // ": " at each bit
  if (pairs == 0) return marks;
  for (; pairs != 0; pairs &= pairs - 1) {
    if (line[std::countr_zero(pairs) + 2] == '-') return marks;
  }
  marks.positioned = true;
  marks.first_colon = line + std::countr_zero(colons);
  marks.first_space = line + std::countr_zero(spaces);
  spaces &= spaces - 1;
  if (spaces != 0) marks.second_space = line + std::countr_zero(spaces);
  return marks;
}

// A longer line, one colon and one space at a time.
Marks LongLineMarks(const char* line, const char* line_end) {
  Marks marks;
  bool colon_space = false;
  bool colon_space_hyphen = false;
  ForEachByte(line, line_end, ':', [&](const char* p) {
    if (marks.first_colon == nullptr) marks.first_colon = p;
    if (p[1] != ' ') return false;
    colon_space = true;
    colon_space_hyphen = p[2] == '-';
    return colon_space_hyphen;
  });
  marks.positioned = colon_space && !colon_space_hyphen;
  if (!marks.positioned) return marks;
  marks.first_space = FirstByte(line, line_end, ' ');
  marks.second_space = FirstByte(marks.first_space + 1, line_end, ' ');
  return marks;
}

[[gnu::always_inline]] inline void ConvertLine(Converter& self, Frame& frame, const char* line,
                                               std::size_t length) {
  const char* const line_end = line + length;
  LastFile& last_file = static_cast<HrcConverter&>(self).last_file;
  const Marks marks = length <= 64 ? ShortLineMarks(line, length) : LongLineMarks(line, line_end);
  if (marks.positioned) {
    // A positioned message; the word before the first space is not used.
    if (StartsWith(line, line_end, "Syntax:")) return;  // the usage line
    if (marks.second_space == nullptr) return;          // no space after the name: nothing
    const char* name = marks.first_space + 1;           // ": " holds a space
    last_file.Announce(frame, name, static_cast<std::int32_t>(marks.second_space - name));
    // The text begins after the line's first colon: a drive letter in the
    // name moves it.
    PutText(frame, ReadNumber(marks.second_space + 1), marks.first_colon + 1, line_end);
    return;
  }
  // A general message: the whole line at line 1, in a record of the file
  // last named, which stays the one remembered.
  if (StartsWith(line, line_end, "Error") || StartsWith(line, line_end, "Illegal")) {
    PutNewFile(frame, last_file.name, last_file.length);
    PutText(frame, 1, line, line_end);
  }
}

}  // namespace

HrcConverter::HrcConverter() : Converter{Reset, ConvertLine, CutLines<ConvertLine>} {}

}  // namespace filters
