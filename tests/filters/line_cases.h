// One table of cases per filter: input lines, processed in order in one run,
// and the records that must come out between the signature and `MsgEnd`.
#ifndef KORA_TESTS_FILTERS_LINE_CASES_H
#define KORA_TESTS_FILTERS_LINE_CASES_H

#include "fake_io.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct LineCase {
  const char* Name;
  std::vector<std::string> Lines;
  std::string Records;
};

inline void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }

inline std::string JoinLines(const std::vector<std::string>& Lines, const std::string& End) {
  std::string r;
  for (const auto& l : Lines) r += l + End;
  return r;
}

class LineTable : public testing::TestWithParam<LineCase> {};

inline std::string CaseName(const testing::TestParamInfo<LineCase>& Info) { return Info.param.Name; }

// Each case is run with LF line ends and with CR LF line ends.
#define KORA_LINE_TABLE(Filter, Cases)                                           \
  TEST_P(LineTable, Records) {                                                   \
    const LineCase& c = GetParam();                                              \
    for (const char* End : {"\n", "\r\n"}) {                                     \
      FakeRun r = RunFake(JoinLines(c.Lines, End));                              \
      EXPECT_EQ(r.Status, 0);                                                    \
      EXPECT_EQ(r.Out, Stream(c.Records)) << "line ends " << (End[1] ? "CR LF" : "LF"); \
    }                                                                            \
  }                                                                              \
  INSTANTIATE_TEST_SUITE_P(Filter, LineTable, testing::ValuesIn(Cases), CaseName)

#endif
