// SPDX-License-Identifier: MIT
// The readers on files and streams that cannot be read: one message on
// standard error, exit code 1, nothing on standard output.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/stream_records.h"

namespace badinput {
namespace {

using namespace kora_test;

struct ReaderCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  Input input;
  std::string err;  // {dir} stands for the working directory
  int exit_code;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

const ReaderCase kReaderCases[] = {
    {"KrbdumpOnDirectory",
     KRBDUMP_PROGRAM,
     {"{dir}"},
     Input::Empty,
     "krbdump: {dir}: cannot read the file\n",
     1},
    {"KrbdumpOnMissingFile",
     KRBDUMP_PROGRAM,
     {"{dir}/nosuch.KRB"},
     Input::Empty,
     "krbdump: {dir}/nosuch.KRB: cannot open the file\n",
     1},
    {"KrbdumpOnEmptyFile",
     KRBDUMP_PROGRAM,
     {"/dev/null"},
     Input::Empty,
     "krbdump: /dev/null: offset 0: file of 0 bytes is too short (at least 82)\n",
     1},
    {"MsgviewFromDirectory",
     MSGVIEW_PROGRAM,
     {},
     Input::Directory,
     "msgview: reading standard input: Is a directory\n",
     1},
    {"MsgviewFromClosedInput",
     MSGVIEW_PROGRAM,
     {},
     Input::Closed,
     "msgview: reading standard input: Bad file descriptor\n",
     1},
};

// `text` with {dir} standing for the directory `dir`.
std::string Expand(std::string text, const std::filesystem::path& dir) {
  if (const std::size_t at = text.find("{dir}"); at != std::string::npos)
    text.replace(at, 5, dir.string());
  return text;
}

class Readers : public testing::TestWithParam<ReaderCase> {};

TEST_P(Readers, ExactOutcome) {
  const ReaderCase& c = GetParam();
  ScratchDir scratch;
  auto expand = [&](const std::string& text) { return Expand(text, scratch.path); };
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(expand(arg));
  Outcome run =
      RunChild({.program = c.program, .args = args, .dir = scratch.path, .input = c.input});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(expand(c.err), run.err);
}

INSTANTIATE_TEST_SUITE_P(Unreadable, Readers, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace badinput

namespace badinput {
namespace {

// The readers' output cannot be written: a full disk, or a file-size limit
// below the output's size. The program ends with exit code 1, not a signal,
// and says once why; an output file keeps what fitted.
struct OutputCase {
  std::string name;
  Output output;
  std::string reason;  // the system's text for the failed write
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

const OutputCase kOutputCases[] = {{"Full", Output::Full, "No space left on device"},
                                   {"FileSizeLimit", Output::File, "File too large"}};

class UnwritableReaderOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableReaderOutput, ExitCodeOne) {
  constexpr rlim_t kLimit = 4096;
  ScratchDir scratch;
  std::string script;
  for (char key = 'a'; key <= 'z'; ++key)
    for (char second = 'a'; second <= 'z'; ++second)
      script += "CTRL-" + std::string(1, key) + " + " + second + " : UnDo;\n";
  scratch.Write("T.KRS", script);
  ASSERT_EQ(0,
            RunChild({.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path}).exit_code);
  Outcome dump = RunChild({.program = KRBDUMP_PROGRAM, .args = {"T.KRB"}, .dir = scratch.path});
  ASSERT_EQ(0, dump.exit_code);
  ASSERT_GT(dump.out.size(), kLimit);
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "Error a.rc " + std::to_string(i) + ": message\n";
  scratch.Write("in", lines);
  // A tool output of many lines makes a long stream.
  Outcome stream_run = RunChild({.program = HRCFILT_PROGRAM,
                                 .dir = scratch.path,
                                 .input = Input::File,
                                 .input_file = scratch.path / "in"});
  scratch.Write("stream", stream_run.out);
  Outcome view = RunChild({.program = MSGVIEW_PROGRAM,
                           .dir = scratch.path,
                           .input = Input::File,
                           .input_file = scratch.path / "stream"});
  ASSERT_EQ(0, view.exit_code);
  ASSERT_GT(view.out.size(), kLimit);

  const OutputCase& c = GetParam();
  struct Reader {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    Input input;
    std::string full_output;
  } readers[] = {{"krbdump", KRBDUMP_PROGRAM, {"T.KRB"}, Input::Empty, dump.out},
                 {"msgview", MSGVIEW_PROGRAM, {}, Input::File, view.out}};
  for (const Reader& reader : readers) {
    Outcome run = RunChild({.program = reader.program,
                            .args = reader.args,
                            .dir = scratch.path,
                            .input = reader.input,
                            .input_file = scratch.path / "stream",
                            .output = c.output,
                            .output_file = scratch.path / "out",
                            .file_size_limit = kLimit});
    EXPECT_EQ(0, run.signal) << reader.program;
    EXPECT_EQ(1, run.exit_code) << reader.program;
    EXPECT_EQ(reader.name + ": writing standard output: " + c.reason + "\n", run.err);
    if (c.output == Output::File) {
      EXPECT_EQ(std::optional<std::string>(reader.full_output.substr(0, kLimit)),
                scratch.Read("out"))
          << reader.program;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, UnwritableReaderOutput, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace badinput

namespace badinput {
namespace {

// The readers on input without end, or far larger than any they read, under
// a limit of the address space: each refuses it at once with one message
// and exit code 1, in the memory of a short input. Sanitized programs
// reserve terabytes of address space at start, so there the limit is left
// out and the deadline alone catches a reader that reads on.
constexpr rlim_t kMemoryLimit = 64u << 20;
// What follows a stream's first bytes: more than the memory limit, or, in a
// sanitized build, as much as a slow program reads in a few seconds.
constexpr std::size_t kFill = kSanitized ? 16u << 20 : 96u << 20;

struct EndlessCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  Input input;
  std::string input_file;  // for Input::File
  std::string prefix;      // for Input::Feed: these bytes,
  char fill;               // then kFill of this byte
  std::string err;         // {dir} stands for the working directory
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

const EndlessCase kEndlessCases[] = {
    {"KrbdumpOnDevZero",
     KRBDUMP_PROGRAM,
     {"/dev/zero"},
     Input::Empty,
     "",
     "",
     0,
     "krbdump: /dev/zero: offset 65535: file is larger than 65535 bytes\n"},
    // A sparse file of a gigabyte: refused after reading its start.
    {"KrbdumpOnGigabyteFile",
     KRBDUMP_PROGRAM,
     {"{dir}/big.KRB"},
     Input::Empty,
     "",
     "",
     0,
     "krbdump: {dir}/big.KRB: offset 65535: file is larger than 65535 bytes\n"},
    {"KrbdumpOnOneByteTooMany",
     KRBDUMP_PROGRAM,
     {"{dir}/65536.KRB"},
     Input::Empty,
     "",
     "",
     0,
     "krbdump: {dir}/65536.KRB: offset 65535: file is larger than 65535 bytes\n"},
    {"MsgviewOnDevZero",
     MSGVIEW_PROGRAM,
     {},
     Input::File,
     "/dev/zero",
     "",
     0,
     "msgview: malformed stream at offset 0: missing signature \"HV#PIP#OK\"\n"},
    // After the signature, zeros are records naming the empty file: read as
    // they come, in the memory of one record.
    {"MsgviewOnManyRecords",
     MSGVIEW_PROGRAM,
     {},
     Input::Feed,
     "",
     Signature(),
     0,
     "msgview: malformed stream at offset " + std::to_string(10 + kFill) +
         ": stream ends without an end record\n"},
    {"MsgviewOnEndlessText",
     MSGVIEW_PROGRAM,
     {},
     Input::Feed,
     "",
     Signature() + std::string("\x01\x01\x00\x01\x00", 5),
     'a',
     "msgview: malformed stream at offset 10: message text longer than 65536 bytes\n"},
    {"MsgviewOnEndlessName",
     MSGVIEW_PROGRAM,
     {},
     Input::Feed,
     "",
     Signature() + '\0',
     'a',
     "msgview: malformed stream at offset 10: file name longer than 65536 bytes\n"},
};

class EndlessInput : public testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessInput, RefusedInLittleMemory) {
  const EndlessCase& c = GetParam();
  ScratchDir scratch;
  scratch.Write("65536.KRB", std::string(65536, '\0'));
  scratch.Write("big.KRB", "");
  std::filesystem::resize_file(scratch.path / "big.KRB", std::uintmax_t{1} << 30);
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(Expand(arg, scratch.path));
  Launch launch{.program = c.program,
                .args = args,
                .dir = scratch.path,
                .input = c.input,
                .input_file = c.input_file,
                .timeout_seconds = 60};
  if (c.input == Input::Feed) launch.feed = FeedBytes(c.prefix + std::string(kFill, c.fill));
  if (!kSanitized) launch.memory_limit = kMemoryLimit;
  Outcome run = RunChild(launch);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(Expand(c.err, scratch.path), run.err);
}

INSTANTIATE_TEST_SUITE_P(Readers, EndlessInput, testing::ValuesIn(kEndlessCases),
                         [](const testing::TestParamInfo<EndlessCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace badinput
