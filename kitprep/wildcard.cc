// SPDX-License-Identifier: MIT
#include "wildcard.h"

#include "common/ascii.h"

namespace kitprep {

// Greedy match that backtracks only to the most recent '*': each later '*'
// can take over whatever an earlier one would have had to take.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || common::AsciiLower(pattern[p]) ==
                                                               common::AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kitprep
