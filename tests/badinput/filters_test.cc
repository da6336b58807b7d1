// The filters with input of every byte value and with standard input and
// output that fail, close or crawl: the exact stream, exit status 0.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "format/message_stream.h"

namespace badinput {
namespace {

std::string Signature() { return std::string(kora::kStreamSignature, kora::kStreamSignatureSize); }
std::string NewFile(const std::string& name) { return static_cast<char>(kora::kMsgNewFile) + name + '\0'; }
std::string Text(std::uint16_t line, const std::string& text) {
  return std::string{static_cast<char>(kora::kMsgText), static_cast<char>(line & 0xFF), static_cast<char>(line >> 8),
                     '\x01', '\0'} +
         text + '\0';
}
std::string Stream(const std::string& records) { return Signature() + records + static_cast<char>(kora::kMsgEnd); }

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
     [](const std::string& t) { return NewFile("a.rc") + Text(7, " " + t); },
     [](const std::string& t) { return Text(7, " " + t); }},
    {"Prcfilt", PRCFILT_PROGRAM, [](const std::string& t) { return "a.rc(7) : " + t; },
     [](const std::string& t) { return NewFile("a.rc") + Text(7, " " + t); },
     [](const std::string& t) { return Text(7, " " + t); }},
    {"Libfilt", LIBFILT_PROGRAM, [](const std::string& t) { return "Error a.def: " + t; },
     [](const std::string& t) { return NewFile(" a.def") + Text(1, " " + t); },
     [](const std::string& t) { return NewFile(" a.def") + Text(1, " " + t); }},
};

class Filters : public testing::TestWithParam<Form> {
 protected:
  Outcome RunOn(const std::string& input, Output output, Input from = Input::File) {
    scratch_.Write("in", input);
    return RunChild({.program = GetParam().program, .dir = scratch_.path, .input = from,
                     .input_file = scratch_.path / "in", .output = output});
  }
  Scratch scratch_;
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

// Write errors are not noticed: the filter reads its input to the end.
TEST_P(Filters, UnwritableOutputIsNoFault) {
  std::string records;
  const std::string input = ManyLines(GetParam(), 20000, records);
  for (Output output : {Output::ClosedReader, Output::Full}) {
    Outcome run = RunOn(input, output);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(0, run.exit_code);
    EXPECT_EQ("", run.err);
  }
}

// Standard output is a file that may not grow past a limit (a full disk):
// the writes past it fail unnoticed and the file keeps the stream's start.
TEST_P(Filters, FileSizeLimitIsNoFault) {
  std::string records;
  scratch_.Write("in", ManyLines(GetParam(), 20000, records));
  constexpr rlim_t kLimit = 10000;
  Outcome run = RunChild({.program = GetParam().program, .dir = scratch_.path, .input = Input::File,
                          .input_file = scratch_.path / "in", .output = Output::File,
                          .output_file = scratch_.path / "out", .file_size_limit = kLimit});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(0, run.exit_code);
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
