// SPDX-License-Identifier: MIT
// The line converters, one per filter: hrcfilt (the kit's resource compiler
// HRC), prcfilt (the platform resource compiler RC) and libfilt (the
// import-library builder). Each picks out the lines that carry a message and
// drops every other line.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame.h"
#include "records.h"

namespace filters {

// The file most recently named in a MsgNewFile record for a positioned
// message, so that messages of the same file share one record.
struct LastFile {
  char name[kLineLimit] = {};  // a name is part of a line; empty at start
  std::int32_t length = 0;

  void Clear() { length = 0; }

  // Writes a MsgNewFile record for the `size` bytes at `text`, and
  // remembers them, unless they equal the remembered name (whole names,
  // case distinct) and that is not empty.
  void Announce(Frame& frame, const char* text, std::int32_t size) {
    if (length != 0 && length == size &&
        std::memcmp(name, text, static_cast<std::size_t>(size)) == 0)
      return;
    PutNewFile(frame, text, size);
    CopyShort(name, text, static_cast<std::size_t>(size));
    length = size;
  }
};

// "Error dialog.rc 27: Invalid control class": a word, a space, the file
// name, a space, the line number, a colon, a space, the message. Lines that
// begin with "Error" or "Illegal" and have no such position are passed on
// whole, at line 1 of the file last named.
struct HrcConverter : Converter {
  HrcConverter();

  LastFile last_file;
};

// "main.rc(14) : undefined keyword" and "main.rc(20) RC: cannot open x": the
// file name, "(", the line number, ")", " :" or " RC:", the message.
struct PrcConverter : Converter {
  PrcConverter();

  LastFile last_file;
};

// "Warning lib.def: text", "Error lib.def: text" and "DOS-reported error 2:
// text": the name between the prefix and the first colon (always empty for
// the last form), every message at line 1 after a MsgNewFile record of its
// own. Nothing is remembered from line to line.
struct LibConverter : Converter {
  LibConverter();
};

}  // namespace filters
