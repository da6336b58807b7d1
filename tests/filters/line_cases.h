// SPDX-License-Identifier: MIT
// One table of cases per filter: input lines, processed in order in one run,
// and the records that must come out between the signature and MsgEnd.
// Each case runs with LF line ends and with CR LF line ends.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "converters.h"
#include "support/fake_io.h"
#include "support/stream_records.h"

struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  std::string records;
};

// A case and the filter whose converter it runs through.
struct FilterLineCase {
  LineCase line_case;
  void (*expect)(const LineCase& c);
};

void ExpectRecords(filters::Converter& converter, const LineCase& c);

template <class ConverterType>
void ExpectRecordsOf(const LineCase& c) {
  ConverterType converter;
  ExpectRecords(converter, c);
}

// The table's cases for the filter of ConverterType.
template <class ConverterType>
auto LineCasesOf(const std::vector<LineCase>& cases) {
  std::vector<FilterLineCase> all;
  for (const LineCase& c : cases) all.push_back({c, ExpectRecordsOf<ConverterType>});
  return testing::ValuesIn(all);
}

class LineTable : public testing::TestWithParam<FilterLineCase> {};

inline void PrintTo(const FilterLineCase& c, std::ostream* os) { *os << c.line_case.name; }

inline std::string CaseName(const testing::TestParamInfo<FilterLineCase>& info) {
  return info.param.line_case.name;
}
