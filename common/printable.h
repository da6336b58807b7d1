// SPDX-License-Identifier: MIT
// Text that came from a program's input (a script's bytes, a file name, a
// stream's text), made safe to print: every control byte but the tab, 0x00
// to 0x1F and 0x7F, is shown as a backslash and three octal digits. No such
// byte then reaches a terminal (an escape sequence would retitle or clear
// it) and a message stays one line (a line feed in a name cannot forge a
// line of its own). A backslash itself is left as it is: the text is for
// reading, not for reading back. Where a message is cut to a length, the raw
// text is cut first and the piece that is kept is escaped.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr bool IsShownEscaped(unsigned char ch) {
  return (ch < 0x20 && ch != '\t') || ch == 0x7F;
}

// Appends `raw` to `out`, each control byte as \ooo.
inline void AppendPrintable(std::string& out, std::string_view raw) {
  for (char ch : raw) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!IsShownEscaped(byte)) {
      out += ch;
      continue;
    }
    const char escaped[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
    out.append(escaped, 4);
  }
}

inline std::string Printable(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  AppendPrintable(out, raw);
  return out;
}

}  // namespace common
