// SPDX-License-Identifier: MIT
#include "line_cases.h"

namespace {

// Runs a case through its converter once per kind of line end and compares the whole stream;
// JoinLines ends every line, the last one too.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string r;
  for (const auto& l : lines) r += l + end;
  return r;
}

}  // namespace

TEST_P(LineTable, Records) { GetParam().expect(GetParam().line_case); }

void ExpectRecords(filters::Converter& converter, const LineCase& c) {
  for (const char* end : {"\n", "\r\n"}) {
    FakeRun r = RunFake(converter, JoinLines(c.lines, end));
    EXPECT_EQ(r.status, 0);
    // end[1] is the terminating zero for "\n" and the line feed for "\r\n".
    EXPECT_EQ(r.out, kora_test::Stream(c.records)) << "line ends " << (end[1] ? "CR LF" : "LF");
  }
}
