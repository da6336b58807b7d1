// SPDX-License-Identifier: MIT
#include "support/kora_texts.h"

#include <regex>

namespace kora_test {

// Replaces each match of one regex, whose hour and minute parts are optional, with fixed text.
std::string MaskTime(std::string_view text) {
  static const std::regex kElapsed("(\\d+ hr )?(\\d+ min )?\\d+\\.\\d\\d sec\\.");
  return std::regex_replace(std::string(text), kElapsed, "T sec.");
}

}  // namespace kora_test
