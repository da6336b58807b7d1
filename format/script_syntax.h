// SPDX-License-Identifier: MIT
// What a reader of a configuration file needs of the script language to
// write a binding back as a script: the reserved words, and the characters
// that name keys of their own. The compiler's terminals are checked against
// them when it is built.
#pragma once

#include <string_view>

namespace kora {

// The reserved words, matched without regard to case.
inline constexpr std::string_view kKeywords[] = {"SCRIPT", "END",   "CTRL", "ALT",
                                                 "SHIFT",  "BEGIN", "MACRO"};

// The characters the lexer delivers as keys of their own.
inline constexpr std::string_view kKeyCharacters = "!%&*(){}[]|\\:;<>,.?/^@";

}  // namespace kora
