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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace common {

inline constexpr bool IsShownEscaped(unsigned char ch) {
  return (ch < 0x20 && ch != '\t') || ch == 0x7F;
}

// Where the first byte at or after `from` that is shown escaped lies, or
// the end. Eight bytes are looked at together while none of them is below
// 0x20 or 0x7F; a word that has one is looked at byte by byte.
inline std::size_t FirstShownEscaped(std::string_view raw, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::size_t size = raw.size();
  std::size_t i = from;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, raw.data() + i, sizeof word);
      const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
      const std::uint64_t del = word ^ (kOnes * 0x7F);
      const std::uint64_t is_del = (del - kOnes) & ~del & kHighs;
      if ((below_space | is_del) == 0) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(size, i + 8); i < stop; ++i) {
      if (IsShownEscaped(static_cast<unsigned char>(raw[i]))) return i;
    }
  }
  return size;
}

// Appends `raw` to `out`, each control byte as \ooo; the runs between them
// are appended whole.
inline void AppendPrintable(std::string& out, std::string_view raw) {
  std::size_t run = 0;
  for (std::size_t i = FirstShownEscaped(raw, 0); i < raw.size(); i = FirstShownEscaped(raw, run)) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    out.append(raw.data() + run, i - run);
    const char escaped[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
    out.append(escaped, 4);
    run = i + 1;
  }
  out.append(raw.data() + run, raw.size() - run);
}

inline std::string Printable(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  AppendPrintable(out, raw);
  return out;
}

}  // namespace common
