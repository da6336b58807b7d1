// SPDX-License-Identifier: MIT
// prcfilt's converter: the table of line cases.
#include "line_cases.h"

namespace {

using namespace kora_test;

// Checks PrcConverter with hand-written cases and one stream spelled out in bytes. A line counts
// only if it holds ") :" or ") RC:", so "a.rc(3): x" is dropped. The name ends at the first
// opening parenthesis and the number is read right after it, which is why "a(b)c(3) : x" gives the
// name "a" and the number 0. The text follows the first colon of the line, even one in a drive
// letter. A name is written when it changes, an empty one every time.
const std::vector<LineCase> kCases = {
    {"WorkedExample",
     {"main.rc(14) : undefined keyword", "main.rc(20) RC: cannot open picture.ico",
      "C:\\RES\\MAIN.RC(3) : bad value", "Compiling main.rc"},
     NF("main.rc") + TX(14, " undefined keyword") + TX(20, " cannot open picture.ico") +
         NF("C:\\RES\\MAIN.RC") + TX(3, "\\RES\\MAIN.RC(3) : bad value")},
    {"NameChangesAndReturns",
     {"a.rc(1) : p", "b.rc(2) : q", "b.rc(3) RC: r", "a.rc(4) : s"},
     NF("a.rc") + TX(1, " p") + NF("b.rc") + TX(2, " q") + TX(3, " r") + NF("a.rc") + TX(4, " s")},
    {"CaseDistinctNames",
     {"main.rc(1) : p", "MAIN.RC(2) : q"},
     NF("main.rc") + TX(1, " p") + NF("MAIN.RC") + TX(2, " q")},
    {"LongerNameIsAnotherFile",
     {"dialog.rc(1) : p", "dialog.rc2(2) : q"},
     NF("dialog.rc") + TX(1, " p") + NF("dialog.rc2") + TX(2, " q")},
    {"BothMarkersHandledOnce", {"a.rc(1) : x) RC: y"}, NF("a.rc") + TX(1, " x) RC: y")},
    {"RcMarkerAtVeryEndEmptyText", {"a.rc(2) RC:"}, NF("a.rc") + TX(2, "")},
    {"NoMarkerDropped", {"a.rc(3): x", "a.rc(3) x", "Compiling"}, ""},
    {"MarkerWithoutParenthesisWritesNothing",
     {"a.rc) : x", "a.rc(5) : y"},
     NF("a.rc") + TX(5, " y")},
    {"NumberLow16Bits",
     {"a.rc(70000) : x", "a.rc(65537) : y", "a.rc(18446744073709551617) : z"},
     NF("a.rc") + TX(4464, " x") + TX(1, " y") + TX(1, " z")},
    {"NumberSignWhiteSpaceNoDigits",
     {"a.rc(-1) : x", "a.rc( \t+7) : y", "a.rc() : z"},
     NF("a.rc") + TX(65535, " x") + TX(7, " y") + TX(0, " z")},
    {"EmptyNameNamedEveryTime",
     {"(1) : x", "(2) : y"},
     NF("") + TX(1, " x") + NF("") + TX(2, " y")},
    {"NameKeepsWhiteSpace", {" a.rc (1) : x"}, NF(" a.rc ") + TX(1, " x")},
    {"MarkerAfterAnEarlierParenthesis", {"a(b)c(3) : x"}, NF("a") + TX(0, " x")},
    {"RcWithoutColonIsNoMarker", {"a.rc(3) RC x"}, ""},
    {"EmptyLinesNothing", {"", ""}, ""},
};

INSTANTIATE_TEST_SUITE_P(Prcfilt, LineTable, LineCasesOf<filters::PrcConverter>(kCases), CaseName);

// A complete stream, byte for byte: file a.rc, one message at line 5,
// column 1, text x.
TEST(PrcfiltStream, WholeStreamByteForByte) {
  using namespace std::string_literals;
  const std::string expected = "HV#PIP#OK\0"s +                   // signature
                               "\x00\x61\x2E\x72\x63\x00"s +      // MsgNewFile, a.rc
                               "\x01\x05\x00\x01\x00\x78\x00"s +  // MsgText, line 5, column 1, x
                               "\x7F"s;                           // MsgEnd
  filters::PrcConverter prc;
  // No space follows the colon in the input, so the text is "x" and not " x".
  EXPECT_EQ(RunFake(prc, "a.rc(5) :x\n").out, expected);
}

}  // namespace
