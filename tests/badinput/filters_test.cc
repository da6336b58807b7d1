// SPDX-License-Identifier: MIT
// The filters with input of every byte value and with standard input and
// output that fail, close, crawl or are non-blocking: the exact stream and
// exit status 0, or exit status 1 once a write has failed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/stream_records.h"

namespace badinput {
namespace {

using namespace kora_test;

// Every byte value but the line ends and 0, in pieces short enough for a line.
std::vector<std::string> EveryByte() {
  std::vector<std::string> pieces(1);
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '\n' || byte == '\r') continue;
    if (pieces.back().size() == 100) pieces.emplace_back();
    pieces.back() += static_cast<char>(byte);
  }
  return pieces;
}

// One message line of a filter's tool, and the records it gives on its own
// and after a line of the same file.
struct Form {
  std::string name;
  std::string program;
  std::string (*line)(const std::string& text);
  std::string (*first)(const std::string& text);
  std::string (*next)(const std::string& text);
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

const Form kForms[] = {
    {"Hrcfilt", HRCFILT_PROGRAM, [](const std::string& t) { return "Error a.rc 7: " + t; },
     [](const std::string& t) { return NF("a.rc") + TX(7, " " + t); },
     [](const std::string& t) { return TX(7, " " + t); }},
    {"Prcfilt", PRCFILT_PROGRAM, [](const std::string& t) { return "a.rc(7) : " + t; },
     [](const std::string& t) { return NF("a.rc") + TX(7, " " + t); },
     [](const std::string& t) { return TX(7, " " + t); }},
    {"Libfilt", LIBFILT_PROGRAM, [](const std::string& t) { return "Error a.def: " + t; },
     [](const std::string& t) { return NF(" a.def") + TX(1, " " + t); },
     [](const std::string& t) { return NF(" a.def") + TX(1, " " + t); }},
};

class Filters : public testing::TestWithParam<Form> {
 protected:
  Outcome RunOn(const std::string& input, Output output, Input from = Input::File) {
    scratch_.Write("in", input);
    return RunChild({.program = GetParam().program,
                     .dir = scratch_.path,
                     .input = from,
                     .input_file = scratch_.path / "in",
                     .output = output});
  }
  ScratchDir scratch_;
};

TEST_P(Filters, EveryByteValuePassesUnchanged) {
  const Form& form = GetParam();
  std::string input;
  std::string records;
  for (const std::string& piece : EveryByte()) {
    input += form.line(piece) + "\n";
    records += records.empty() ? form.first(piece) : form.next(piece);
  }
  // A line of bytes above 127 past the cut at 132 characters.
  const std::string high(200, '\xFF');
  const std::string line = form.line(high);
  input += line + "\r\n";
  records += form.next(std::string(132 - (line.size() - high.size()), '\xFF'));
  // Nothing after a byte 0 counts.
  input += form.line("cut") + std::string(1, '\0') + form.line("ignored") + "\n";
  records += form.next("cut");
  Outcome run = RunOn(input, Output::Collect);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(Stream(records), run.out);
  EXPECT_EQ("", run.err);
}

std::string ManyLines(const Form& form, int count, std::string& records) {
  std::string input;
  for (int i = 0; i < count; ++i) {
    input += form.line("message " + std::to_string(i)) + "\n";
    records += i == 0 ? form.first("message 0") : form.next("message " + std::to_string(i));
  }
  return input;
}

TEST_P(Filters, SlowReaderGetsTheWholeStream) {
  std::string records;
  const std::string input = ManyLines(GetParam(), 20000, records);
  Outcome run = RunOn(input, Output::SlowReader);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(Stream(records), run.out);
}

// Standard input and output are non-blocking pipes, fed and drained slowly:
// a read or write that would block waits, and every byte arrives as in a
// blocking run from a file.
struct NonBlockingCase {
  const char* name;
  bool slow_writer;
  Output output;
};

TEST_P(Filters, NonBlockingPipesLoseNoByte) {
  const NonBlockingCase cases[] = {
      {"SlowWriter", true, Output::Collect},
      {"SlowReader", false, Output::SlowReader},
      {"SlowWriterAndReader", true, Output::SlowReader},
  };
  std::string records;
  const std::string input = ManyLines(GetParam(), 20000, records);
  const Outcome blocking = RunOn(input, Output::Collect);
  ASSERT_EQ(0, blocking.exit_code);
  ASSERT_EQ(Stream(records), blocking.out);
  for (const NonBlockingCase& c : cases) {
    std::size_t taken = 0;
    Outcome run = RunChild({.program = GetParam().program,
                            .dir = scratch_.path,
                            .input = Input::Feed,
                            .feed = FeedBytes(input, c.slow_writer, &taken),
                            .output = c.output,
                            .nonblocking = true});
    ASSERT_FALSE(run.hung) << c.name;
    EXPECT_EQ(0, run.signal) << c.name;
    EXPECT_EQ(0, run.exit_code) << c.name;
    EXPECT_EQ(input.size(), taken) << c.name;
    EXPECT_EQ(blocking.out.size(), run.out.size()) << c.name;
    EXPECT_TRUE(blocking.out == run.out) << c.name;
    EXPECT_EQ("", run.err) << c.name;
  }
}

// A write that fails (a reader gone, a full disk) ends in exit status 1, but
// only after the whole input is read, so that the tool feeding the filter
// is not stopped by a full pipe.
TEST_P(Filters, UnwritableOutputDrainsInputAndEndsWithOne) {
  std::string records;
  const std::string input = ManyLines(GetParam(), 20000, records);
  for (Output output : {Output::ClosedReader, Output::Full}) {
    Outcome run = RunOn(input, output);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("", run.err);
    std::size_t taken = 0;
    Outcome piped = RunChild({.program = GetParam().program,
                              .dir = scratch_.path,
                              .input = Input::Feed,
                              .feed = FeedBytes(input, false, &taken),
                              .output = output});
    ASSERT_FALSE(piped.hung);
    EXPECT_EQ(0, piped.signal);
    EXPECT_EQ(1, piped.exit_code);
    EXPECT_EQ(input.size(), taken);
    EXPECT_EQ("", piped.err);
  }
}

// Standard output is a file that may not grow past a limit (a full disk):
// the file keeps the stream's start, nothing is written after the failed
// write, and the exit status tells that the stream is incomplete.
TEST_P(Filters, FileSizeLimitEndsWithOne) {
  std::string records;
  scratch_.Write("in", ManyLines(GetParam(), 20000, records));
  constexpr rlim_t kLimit = 10000;
  Outcome run = RunChild({.program = GetParam().program,
                          .dir = scratch_.path,
                          .input = Input::File,
                          .input_file = scratch_.path / "in",
                          .output = Output::File,
                          .output_file = scratch_.path / "out",
                          .file_size_limit = kLimit});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(std::optional<std::string>(Stream(records).substr(0, kLimit)), scratch_.Read("out"));
}

// A failed read is the end of the input.
TEST_P(Filters, FailedReadIsTheEnd) {
  for (Input from : {Input::Closed, Input::Directory}) {
    Outcome run = RunOn("", Output::Collect, from);
    EXPECT_EQ(0, run.exit_code);
    EXPECT_EQ(Stream(""), run.out);
    EXPECT_EQ("", run.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Bad, Filters, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& info) { return info.param.name; });

}  // namespace
}  // namespace badinput
