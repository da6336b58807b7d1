// SPDX-License-Identifier: MIT
#include <cstring>

#include "converters.h"
#include "line_cutter.h"

namespace filters {

namespace {

void Reset(Converter& self) { static_cast<PrcConverter&>(self).last_file.Clear(); }

[[gnu::always_inline]] inline void ConvertLine(Converter& self, Frame& frame, const char* line,
                                               std::size_t length) {
  LastFile& last_file = static_cast<PrcConverter&>(self).last_file;
  const char* const end = line + length;
  const bool marker = ForEachByte(line, end, ')', [end](const char* p) {
    return StartsWith(p, end, ") :") || StartsWith(p, end, ") RC:");
  });
  if (!marker) return;
  const char* paren = FirstByte(line, line + length, '(');
  if (paren == nullptr) return;  // a marker but no "(": nothing
  last_file.Announce(frame, line, static_cast<std::int32_t>(paren - line));
  // The text begins after the line's first colon (the markers hold one): a
  // drive letter in the name moves it.
  PutText(frame, ReadNumber(paren + 1), FirstByte(line, line + length, ':') + 1, line + length);
}

}  // namespace

PrcConverter::PrcConverter() : Converter{Reset, ConvertLine, CutLines<ConvertLine>} {}

}  // namespace filters
