// SPDX-License-Identifier: MIT
#include <cstring>

#include "converters.h"
#include "line_cutter.h"

namespace filters {

namespace {
const char kWarning[] = "Warning";
const char kError[] = "Error";
const char kSystemError[] = "DOS-reported error";

// Nothing is remembered from line to line.
void Reset(Converter&) {}

[[gnu::always_inline]] inline void ConvertLine(Converter&, Frame& frame, const char* line,
                                               std::size_t length) {
  const char* name;
  std::int32_t name_length;
  const char* colon;
  if (StartsWith(line, line + length, kSystemError)) {
    colon = FirstByte(line, line + length, ':');
    if (colon == nullptr) return;  // no colon: nothing
    name = line;
    name_length = 0;
  } else {
    // Nothing is trimmed: a space after the prefix is part of the name.
    if (StartsWith(line, line + length, kWarning))
      name = line + sizeof kWarning - 1;
    else if (StartsWith(line, line + length, kError))
      name = line + sizeof kError - 1;
    else
      return;
    colon = FirstByte(name, line + length, ':');
    if (colon == nullptr) return;  // no colon after the prefix: nothing
    name_length = static_cast<std::int32_t>(colon - name);
  }
  PutNewFile(frame, name, name_length);
  PutText(frame, 1, colon + 1, line + length);
}

}  // namespace

LibConverter::LibConverter() : Converter{Reset, ConvertLine, CutLines<ConvertLine>} {}

}  // namespace filters
