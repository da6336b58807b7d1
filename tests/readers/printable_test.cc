// SPDX-License-Identifier: MIT
// The escaping of control bytes that every program applies to the text of
// its input before printing it.
#include "common/printable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

TEST(Printable, ControlBytesAsOctalTheRestAsTheyAre) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string raw(1, static_cast<char>(byte));
    // A lone byte of 0x80 to 0x9F is no UTF-8 and may be a C1 control.
    const bool control = (byte < 0x20 && byte != '\t') || (byte >= 0x7F && byte <= 0x9F);
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    EXPECT_EQ(control ? std::string(octal) : raw, common::Printable(raw)) << byte;
  }
  struct Case {
    std::string raw;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"\"\x1b]0;PWNED\x07\x1b[2J\"", "\"\\033]0;PWNED\\007\\033[2J\""},
      {"a\nb\r\n", "a\\012b\\015\\012"},
      {"\0\0"s, "\\000\\000"},
      // A backslash stays one backslash: the text is for reading only.
      {"\\012\t\\", "\\012\t\\"},
      {"\x80\xff\xe4", "\\200\xff\xe4"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, common::Printable(c.raw)) << c.raw;
  std::string appended = "kept: ";
  common::AppendPrintable(appended, "\x1f!");
  EXPECT_EQ("kept: \\037!", appended);
}

// The C1 controls and the bidirectional controls, written in UTF-8, are
// escaped byte by byte; every other well-formed character is kept, and so
// is a byte above 0x9F that is no UTF-8.
TEST(Printable, ControlCharactersInUtf8) {
  struct Case {
    std::string raw;
    std::string shown;
  };
  const Case cases[] = {
      {"\u0080|\u0085|\u009f", "\\302\\200|\\302\\205|\\302\\237"},  // C1
      {"\u00a0\u00e9\u00ff", "\u00a0\u00e9\u00ff"},                  // Latin-1 letters
      {"a\u202ab\u202ec", "a\\342\\200\\252b\\342\\200\\256c"},      // embedding, override
      {"\u2066x\u2069", "\\342\\201\\246x\\342\\201\\251"},          // isolates
      {"\u2029\u202f\u2065\u206a", "\u2029\u202f\u2065\u206a"},      // their neighbours
      {"\u20ac \U0001F600", "\u20ac \U0001F600"},                    // three and four bytes
      // Cut or malformed: each byte alone, 0x80 to 0x9F escaped.
      {"\xc2", "\xc2"},
      {"\xc2\x01", "\xc2\\001"},
      {"\xe2\x80", "\xe2\\200"},
      {"\xe2\x80\x41", "\xe2\\200A"},
      {"\xc0\x85", "\xc0\\205"},                    // overlong U+0045
      {"\xe0\x82\x85", "\xe0\\202\\205"},           // overlong U+0085
      {"\xed\xa0\x80", "\xed\xa0\\200"},            // a surrogate
      {"\xf4\x90\x80\x80", "\xf4\\220\\200\\200"},  // above U+10FFFF
      {"\xe2\x80\xaa\x1b", "\\342\\200\\252\\033"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, common::Printable(c.raw)) << c.raw;
  // After a long plain run, as after a short one.
  const std::string run(21, 'x');
  EXPECT_EQ(run + "\\342\\200\\256" + run, common::Printable(run + "\u202e" + run));
  // Shown text holds nothing that would be shown escaped again.
  for (const Case& c : cases) EXPECT_EQ(c.shown.size(), common::FirstShownEscaped(c.shown, 0));
}

// Long texts are looked at eight bytes at a time: every byte value at every
// place of a text of 1 to 24 bytes, among plain letters, tabs or bytes above
// 0x7F, is shown as a byte-by-byte escaping shows it.
TEST(Printable, EveryByteAtEveryPlaceOfALongText) {
  auto plain = [](const std::string& raw) {
    std::string out;
    for (char ch : raw) {
      const auto byte = static_cast<unsigned char>(ch);
      if ((byte < 0x20 && byte != '\t') || (byte >= 0x7F && byte <= 0x9F)) {
        char octal[5];
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        out += octal;
      } else {
        out += ch;
      }
    }
    return out;
  };
  for (char filler : {'a', '\t', '\xa0'}) {
    for (std::size_t length = 1; length <= 24; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string raw(length, filler);
          raw[at] = static_cast<char>(byte);
          ASSERT_EQ(plain(raw), common::Printable(raw)) << length << " " << at << " " << byte;
        }
      }
    }
  }
}
}  // namespace
