// SPDX-License-Identifier: MIT
// hrcfilt's converter: the table of line cases.
#include <cctype>
#include <cstdint>
#include <random>
#include <string>

#include "line_cases.h"

namespace {

using namespace kora_test;

// Holds HrcConverter to its line rule in three ways. The hand-written cases go through the
// LineTable suite, with each expected stream built from NF and TX. The generated lines are checked
// against ModelRecords, which states the same rule in plain string operations. The last test runs
// one converter again and again. Both converter and model depend on the file name of earlier
// lines, so lines must reach them in the same order.
const std::vector<LineCase> kCases = {
    {"WorkedExample",
     {"Error dialog.rc 27: Invalid control class", "Warning dialog.rc 31: Duplicate identifier",
      "Warning dialog.rc2 4: Bad value", "Syntax: compile [options] file", "Compiling dialog.rc"},
     NF("dialog.rc") + TX(27, " Invalid control class") + TX(31, " Duplicate identifier") +
         NF("dialog.rc2") + TX(4, " Bad value")},
    {"GeneralIllegal", {"Illegal option -q"}, NF("") + TX(1, "Illegal option -q")},
    {"GeneralErrorWithColonHyphen",
     {"Error: -z not allowed"},
     NF("") + TX(1, "Error: -z not allowed")},
    {"GeneralOtherDropped", {"Note: -z ignored"}, ""},
    {"GeneralOtherWithoutColonDropped", {"Warning no position here"}, ""},
    {"GeneralCarriesLastNameAndKeepsIt",
     {"Error a.rc 3: x", "Error: -z bad", "Error a.rc 4: y"},
     NF("a.rc") + TX(3, " x") + NF("a.rc") + TX(1, "Error: -z bad") + TX(4, " y")},
    {"PositionedWithColonHyphenIsGeneral",
     {"Error a.rc 5: -x"},
     NF("") + TX(1, "Error a.rc 5: -x")},
    {"NameChangesAndReturns",
     {"Error a.rc 1: p", "Error b.rc 2: q", "Error b.rc 3: r", "Error a.rc 4: s"},
     NF("a.rc") + TX(1, " p") + NF("b.rc") + TX(2, " q") + TX(3, " r") + NF("a.rc") + TX(4, " s")},
    {"CaseDistinctNames",
     {"Error main.rc 1: p", "Error MAIN.RC 2: q"},
     NF("main.rc") + TX(1, " p") + NF("MAIN.RC") + TX(2, " q")},
    {"LongerNameIsAnotherFile",
     {"Error dialog.rc2 1: p", "Error dialog.rc 2: q"},
     NF("dialog.rc2") + TX(1, " p") + NF("dialog.rc") + TX(2, " q")},
    {"SyntaxLineShapedAsPositionedDropped", {"Syntax: a.rc 5: x"}, ""},
    {"NumberLow16Bits",
     {"Error a.rc 70000: x", "Error a.rc 65537: y", "Error a.rc 18446744073709551617: z"},
     NF("a.rc") + TX(4464, " x") + TX(1, " y") + TX(1, " z")},
    {"NumberSignAndWhiteSpace",
     {"Error a.rc -1: x", "Error a.rc \t\v\f+12: y", "Error a.rc +-3: z"},
     NF("a.rc") + TX(65535, " x") + TX(12, " y") + TX(0, " z")},
    {"NumberWithoutDigits", {"Error a.rc x: y"}, NF("a.rc") + TX(0, " y")},
    {"TextAfterFirstColonDriveLetter",
     {"Error C:\\A.RC 5: bad"},
     NF("C:\\A.RC") + TX(5, "\\A.RC 5: bad")},
    {"TextKeepsWhiteSpace", {"Error a.rc 2:   spaced  "}, NF("a.rc") + TX(2, "   spaced  ")},
    {"NoSpaceAfterNameWritesNothing", {"Error: x", "Error a.rc 1: y"}, NF("a.rc") + TX(1, " y")},
    {"ColonHyphenAfterAnEarlierColonIsGeneral",
     {"Error a.rc 5: x: -y"},
     NF("") + TX(1, "Error a.rc 5: x: -y")},
    {"PrefixesAreWhole", {"Syntax a.rc 5: x", "Ill x"}, NF("a.rc") + TX(5, " x")},
    {"EmptyNameBetweenTwoSpaces", {"Error  5: x"}, NF("") + TX(5, " x")},
    {"EmptyLinesNothing", {"", "", ""}, ""},
};

INSTANTIATE_TEST_SUITE_P(Hrcfilt, LineTable, LineCasesOf<filters::HrcConverter>(kCases), CaseName);

// The rule of a line, in string operations: what the converter must write
// for `line`, with `last` the file name remembered.
std::string ModelRecords(const std::string& line, std::string& last) {
  auto starts = [&](const std::string& prefix) { return line.rfind(prefix, 0) == 0; };
  // A single ": -" anywhere makes the whole line general, even after a proper position: "Error
  // a.rc 5: x: -y" is not positioned.
  const bool positioned =
      line.find(": ") != std::string::npos && line.find(": -") == std::string::npos;
  // A general line writes the remembered name but does not change it, so after "Error a.rc 3: x"
  // and "Error: -z bad" the line "Error a.rc 4: y" needs no new name record.
  if (!positioned) return starts("Error") || starts("Illegal") ? NF(last) + TX(1, line) : "";
  // Must come before the name is parsed, or "Syntax: a.rc 5: x" would pass as a message for a.rc.
  // The colon belongs to the prefix: "Syntax a.rc 5: x" goes on.
  if (starts("Syntax:")) return "";
  // The search cannot fail here, since a positioned line contains ": " and so a space.
  const std::size_t name = line.find(' ') + 1;
  const std::size_t name_end = line.find(' ', name);
  // "Error: x" has one space only; it leaves before `last` is touched.
  if (name_end == std::string::npos) return "";
  std::string records;
  const std::string file = line.substr(name, name_end - name);
  // The test for an empty `last` matters for empty names: "Error  5: x" has one, and it is written
  // every time although it equals the one remembered.
  if (last.empty() || file != last) records += NF(file);
  last = file;
  std::size_t p = name_end + 1;
  while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
  const bool negative = p < line.size() && line[p] == '-';
  // One sign at most is taken, so "+-3" stops at the minus with no digits and gives 0.
  if (p < line.size() && (line[p] == '-' || line[p] == '+')) ++p;
  std::uint16_t number = 0;
  // Cutting to 16 bits at each digit leaves the same low bits as cutting the full number: 70000
  // gives 70000 - 65536 = 4464.
  for (; p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])); ++p)
    number = static_cast<std::uint16_t>(number * 10 + (line[p] - '0'));
  // Wraps modulo 65536, so -1 becomes 65535.
  if (negative) number = static_cast<std::uint16_t>(0 - number);
  // The text starts after the first colon of the line, not the one after the number, so a drive
  // letter moves it: "Error C:\A.RC 5: bad" gives "\A.RC 5: bad".
  return records + TX(number, line.substr(line.find(':') + 1));
}

// Lines up to 64 characters are read through bit masks of their colons and
// spaces, longer ones a byte at a time: lines of every length from pieces
// that make and unmake positions must come out as the rule says.
TEST(HrcfiltLines, EveryLengthAsTheRuleSays) {
  const char* const pieces[] = {":", " ", "-", "a", "7", ": ", ": -", "Error ", "x.rc ", "\t"};
  std::mt19937 rng(64);
  LineCase c{"Generated", {}, ""};
  std::string last;
  for (int i = 0; i < 3000; ++i) {
    std::string line;
    // Lengths run from 1 to 132, the most the frame passes on; a longer line would be cut and no
    // longer match the model.
    const std::size_t length = 1 + rng() % 132;
    while (line.size() < length) line += pieces[rng() % std::size(pieces)];
    line.resize(length);
    c.records += ModelRecords(line, last);
    c.lines.push_back(line);
  }
  filters::HrcConverter hrc;
  ExpectRecords(hrc, c);
}

// The remembered file name starts afresh on every run of the same converter.
TEST(HrcfiltRuns, EachRunStartsWithEmptyLastName) {
  const std::string in = "Error a.rc 1: x\n";
  filters::HrcConverter hrc;
  // A name kept from the first run would leave the name record out of the second, and the streams
  // would differ.
  EXPECT_EQ(RunFake(hrc, in).out, RunFake(hrc, in).out);
  EXPECT_EQ(RunFake(hrc, in).out, Stream(NF("a.rc") + TX(1, " x")));
}

}  // namespace
