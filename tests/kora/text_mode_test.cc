// SPDX-License-Identifier: MIT
// Reading a script in text mode drops every carriage return and ends the
// text at the first end-of-text byte (26). KeepTextModeBytes is held to
// that rule written plainly, on texts where carriage returns come alone, in
// pairs with line feeds, in runs, first and last, around the byte 26 and at
// every offset of a word, and on long texts with many of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kora/platform.h"

namespace {

std::string PlainTextMode(std::string text, bool& ended) {
  if (const std::size_t end = text.find('\x1a'); end != std::string::npos) {
    text.resize(end);
    ended = true;
  }
  std::string kept;
  for (char c : text)
    if (c != '\r') kept += c;
  return kept;
}

void ExpectPlain(const std::string& text) {
  bool plain_ended = false;
  const std::string want = PlainTextMode(text, plain_ended);
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bool ended = false;
  const std::size_t kept = kora::KeepTextModeBytes(bytes.data(), bytes.size(), ended);
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept)), want)
      << testing::PrintToString(text);
  ASSERT_EQ(ended, plain_ended) << testing::PrintToString(text);
}

TEST(TextMode, KeepsWhatThePlainRuleKeeps) {
  const char* const fixed[] = {"",       "\r",        "\r\r\r",     "a\r\nb\r\n", "\r\n",
                               "\x1a",   "a\x1a\r",   "\r\x1a\r",   "abc",        "\n\r",
                               "ab\r\r", "\rab\r\ncd", "\x1a\x1a\r", "a\rb\rc\rd"};
  for (const char* text : fixed) ExpectPlain(text);
  std::mt19937 rng(26);
  const char alphabet[] = {'\r', '\r', '\n', 'a', 'b', ' ', '\0', '\x1a'};
  for (int round = 0; round < 4000; ++round) {
    std::string text(rng() % (round < 3000 ? 80 : 5000), 'x');
    const bool rare_end = rng() % 2 == 0;
    for (char& c : text) {
      c = alphabet[rng() % std::size(alphabet)];
      if (c == '\x1a' && rare_end && rng() % 64 != 0) c = 'x';
    }
    ExpectPlain(text);
    if (HasFailure()) return;
  }
  // Typical CR LF text: lines of every length.
  std::string lines;
  for (int n = 0; n < 300; ++n) lines += std::string(static_cast<std::size_t>(n % 90), 'k') + "\r\n";
  ExpectPlain(lines);
}

}  // namespace
