// SPDX-License-Identifier: MIT
// Text that came from a program's input (a script's bytes, a file name, a
// stream's text), made safe to print: every byte of a control character is
// shown as a backslash and three octal digits. Those are the C0 controls but
// the tab (0x00 to 0x1F), DEL (0x7F), the C1 controls (U+0080 to U+009F
// written in UTF-8, and the bytes 0x80 to 0x9F where they are not part of
// a well-formed UTF-8 character, which a terminal may take for C1 controls
// of their own) and the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069). No such byte then reaches a terminal
// (an escape sequence would retitle or clear it), a message stays one line
// (a line feed in a name cannot forge a line of its own) and it reads in
// the order it is written (an override cannot turn a name around). Other
// bytes above 0x7F, well-formed or not, are left as they are. A backslash
// itself is left as it is: the text is for reading, not for reading back.
// Where a message is cut to a length, the raw text is cut first and the
// piece that is kept is escaped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace common {

// A byte that is shown escaped wherever it stands.
inline constexpr bool IsShownEscaped(unsigned char ch) {
  return (ch < 0x20 && ch != '\t') || ch == 0x7F;
}

// The length of the well-formed UTF-8 character that begins at `at` (2 to
// 4 bytes: no overlong form, no surrogate, nothing above U+10FFFF), or 0.
inline std::size_t Utf8Length(std::string_view raw, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(raw[at + i]); };
  const auto follows = [&](std::size_t i, unsigned char low, unsigned char high) {
    return at + i < raw.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// What the text at `at` (a byte of 0x80 or above) is shown as: `length`
// bytes, escaped or as they are.
struct HighRun {
  std::size_t length;
  bool escaped;
};

inline HighRun HighRunAt(std::string_view raw, std::size_t at) {
  const std::size_t length = Utf8Length(raw, at);
  if (length == 0) {
    const auto lone = static_cast<unsigned char>(raw[at]);
    return {1, lone <= 0x9F};
  }
  const auto second = static_cast<unsigned char>(raw[at + 1]);
  const auto third = length > 2 ? static_cast<unsigned char>(raw[at + 2]) : 0;
  const auto lead = static_cast<unsigned char>(raw[at]);
  const bool c1 = lead == 0xC2 && second <= 0x9F;
  const bool bidi = lead == 0xE2 && ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
                                     (second == 0x81 && third >= 0xA6 && third <= 0xA9));
  return {length, c1 || bidi};
}

// Where the first byte at or after `from` that is shown escaped lies, or
// the end; `length` is set to how many bytes from there are escaped. Eight
// bytes are looked at together while all of them are plain ASCII; a word
// that holds another byte is looked at character by character. `from` is
// the start of a character.
inline std::size_t FirstShownEscaped(std::string_view raw, std::size_t from, std::size_t& length) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::size_t size = raw.size();
  length = 1;
  std::size_t i = from;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, raw.data() + i, sizeof word);
      const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
      const std::uint64_t del = word ^ (kOnes * 0x7F);
      const std::uint64_t is_del = (del - kOnes) & ~del & kHighs;
      if ((below_space | is_del | (word & kHighs)) == 0) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(size, i + 8); i < stop;) {
      const auto byte = static_cast<unsigned char>(raw[i]);
      if (byte < 0x80) {
        if (IsShownEscaped(byte)) return i;
        ++i;
        continue;
      }
      const HighRun run = HighRunAt(raw, i);
      if (run.escaped) {
        length = run.length;
        return i;
      }
      i += run.length;
    }
  }
  return size;
}

inline std::size_t FirstShownEscaped(std::string_view raw, std::size_t from) {
  std::size_t length;
  return FirstShownEscaped(raw, from, length);
}

// Appends `raw` to `out`, each byte of a control character as \ooo; the
// runs between them are appended whole.
inline void AppendPrintable(std::string& out, std::string_view raw) {
  std::size_t run = 0;
  std::size_t length = 1;
  for (std::size_t i = FirstShownEscaped(raw, 0, length); i < raw.size();
       i = FirstShownEscaped(raw, run, length)) {
    out.append(raw.data() + run, i - run);
    for (std::size_t k = i; k < i + length; ++k) {
      const auto byte = static_cast<unsigned char>(raw[k]);
      const char escaped[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                               static_cast<char>('0' + ((byte >> 3) & 7)),
                               static_cast<char>('0' + (byte & 7))};
      out.append(escaped, 4);
    }
    run = i + length;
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
