// SPDX-License-Identifier: MIT
// libfilt's converter: the table of line cases.
#include "line_cases.h"

namespace {

using namespace kora_test;

// Checks LibConverter against records written by hand. Unlike the converters that remember a file
// name, it writes a name record with every message, and the line number is 1 throughout. The name
// is what stands between the prefix and the first colon, leading space included, so "Warnings: 3"
// has the name "s". DOS-reported errors get an empty name whatever precedes the colon.
const std::vector<LineCase> kCases = {
    {"WorkedExample",
     {"Warning: Ordinal 5 used twice", "Error: Cannot open lib.def", "Error lib.def: Bad keyword",
      "DOS-reported error 2: File not found", "Writing lib.lib"},
     NF("") + TX(1, " Ordinal 5 used twice") + NF("") + TX(1, " Cannot open lib.def") +
         NF(" lib.def") + TX(1, " Bad keyword") + NF("") + TX(1, " File not found")},
    {"TwoWarningsTwoPairs",
     {"Warning a.def: x", "Warning a.def: y"},
     NF(" a.def") + TX(1, " x") + NF(" a.def") + TX(1, " y")},
    {"WarningsPrefix", {"Warnings: 3"}, NF("s") + TX(1, " 3")},
    {"CaseDistinctPrefixes", {"error: x", "warning: y", "dos-reported error 2: z", "ERROR: w"}, ""},
    {"DosErrorAlwaysEmptyName", {"DOS-reported error 5 in a.def: y"}, NF("") + TX(1, " y")},
    {"ColonLastEmptyText", {"Error lib.def:"}, NF(" lib.def") + TX(1, "")},
    {"TextAfterFirstColon", {"Error C:\\LIB.DEF: x: y"}, NF(" C") + TX(1, "\\LIB.DEF: x: y")},
    {"NoColonWritesNothing", {"Warning no colon", "Error", "DOS-reported error 2"}, ""},
    {"EmptyLinesNothing", {"", ""}, ""},
};

INSTANTIATE_TEST_SUITE_P(Libfilt, LineTable, LineCasesOf<filters::LibConverter>(kCases), CaseName);

}  // namespace
