// SPDX-License-Identifier: MIT
// Wildcard name matching: the kit's file names match ignoring ASCII case.
#pragma once

#include <string_view>

namespace kitprep {

// True when `name` matches `pattern`: '*' stands for any run of characters,
// '?' for any one character, every other character for itself with ASCII
// letters matching ignoring case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace kitprep
