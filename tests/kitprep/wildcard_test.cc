// SPDX-License-Identifier: MIT
#include "wildcard.h"

#include <gtest/gtest.h>

namespace kitprep {
namespace {

struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

const MatchCase kMatches[] = {
    {"help.hlp", "*.hlp", true},
    {"HELP.HLP", "*.hlp", true},   // letters ignore case
    {".hlp", "*.hlp", true},       // '*' may be empty
    {"a.hlp.hlp", "*.hlp", true},  // '*' must give back what the tail needs
    {"a.hlpx", "*.hlp", false},
    {"a.hl", "*.hlp", false},
    {"hlp", "*.hlp", false},
    {"BookMake.Exe", "bookmake.exe", true},
    {"bookmake.exe2", "bookmake.exe", false},
    {"bookmak.exe", "bookmake.exe", false},
    {"a[1].hlp", "a[1].hlp", true},  // no brackets or other wildcards
    {"a1.hlp", "a[1].hlp", false},
    {"ab.hlp", "a?.hlp", true},
    {"a.hlp", "a?.hlp", false},
    {"\xC4.HLP", "\xE4.hlp", false},  // only ASCII letters fold
    {"a-b-c", "*-*-*", true},
    {"a-bc", "*-*-*", false},
};

TEST(MatchesPattern, Table) {
  for (const MatchCase& c : kMatches)
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

}  // namespace
}  // namespace kitprep
