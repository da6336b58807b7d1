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
    const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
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
      {"\x80\xff\xe4", "\x80\xff\xe4"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, common::Printable(c.raw)) << c.raw;
  std::string appended = "kept: ";
  common::AppendPrintable(appended, "\x1f!");
  EXPECT_EQ("kept: \\037!", appended);
}

// Long texts are looked at eight bytes at a time: every byte value at every
// place of a text of 1 to 24 bytes, among plain letters, tabs or bytes above
// 0x7F, is shown as a byte-by-byte escaping shows it.
TEST(Printable, EveryByteAtEveryPlaceOfALongText) {
  auto plain = [](const std::string& raw) {
    std::string out;
    for (char ch : raw) {
      const auto byte = static_cast<unsigned char>(ch);
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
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
