// SPDX-License-Identifier: MIT
// The two promises of the layout, checked on one document: a script that
// compiles without errors compiles to the same bytes once laid out, and
// laying it out again changes nothing; a script with errors is refused.
// The tests and the fuzz target check them; the program does not link it.
#pragma once

#include <string>
#include <string_view>

namespace layout {

// An empty string when the promises hold for `document`, else what broke.
std::string CheckPromises(std::string_view document);

}  // namespace layout
