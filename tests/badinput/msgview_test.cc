// SPDX-License-Identifier: MIT
// msgview's command line: --help and --version answer on standard output;
// any other argument is a usage error that reads no input.
#include <string>

#include <gtest/gtest.h>

#include "common/version.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/stream_records.h"

namespace badinput {
namespace {

using namespace kora_test;

const std::string kUsage =
    "usage: msgview < stream\n"
    "Prints a message stream (kora-stream(5)) as one line per message:\n"
    "  FILE:LINE:COLUMN: TEXT   a message at a line of a file\n"
    "  msgview: TEXT            a message of no file\n"
    "Options: --help (this text), --version.\n";

struct ArgumentCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exit_code;
};

const ArgumentCase kArgumentCases[] = {
    {{"--help"}, kUsage, "", 0},
    {{"--version"}, "msgview (Kora kit) " KORA_VERSION "\n", "", 0},
    {{"-x"}, "", "msgview: unknown option '-x'\n" + kUsage, 2},
    {{"--help", "--version"}, "", "msgview: unknown option '--help'\n" + kUsage, 2},
    {{"--HELP"}, "", "msgview: unknown option '--HELP'\n" + kUsage, 2},
    {{"stream"}, "", "msgview: unexpected argument 'stream'\n" + kUsage, 2},
    {{"-"}, "", "msgview: unexpected argument '-'\n" + kUsage, 2},
    {{""}, "", "msgview: unexpected argument ''\n" + kUsage, 2},
};

TEST(MsgviewArguments, ExactOutcome) {
  ScratchDir scratch;
  // A well-formed stream on the input: only a run without arguments reads it.
  scratch.Write("stream", std::string("HV#PIP#OK\0\x01\x01\x00\x01\x00x\0\x7f", 18));
  for (const ArgumentCase& c : kArgumentCases) {
    Outcome run = RunChild({.program = MSGVIEW_PROGRAM,
                            .args = c.args,
                            .dir = scratch.path,
                            .input = Input::File,
                            .input_file = scratch.path / "stream"});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(c.exit_code, run.exit_code) << c.args[0];
    EXPECT_EQ(c.out, run.out) << c.args[0];
    EXPECT_EQ(c.err, run.err) << c.args[0];
  }
}

// An answer that cannot be written (a full device) is a failure.
TEST(ReaderAnswers, ToAFullDeviceExitOne) {
  for (const char* program : {MSGVIEW_PROGRAM, KRBDUMP_PROGRAM}) {
    for (const char* option : {"--help", "--version"}) {
      Outcome run = RunChild({.program = program, .args = {option}, .output = Output::Full});
      EXPECT_EQ(1, run.exit_code) << program << " " << option;
      EXPECT_NE(std::string::npos, run.err.find("No space left on device"))
          << program << " " << option << ": " << run.err;
    }
  }
}

}  // namespace
}  // namespace badinput

namespace badinput {
namespace {

// Names and texts holding control bytes: every message is one line of
// standard output, and no control byte but the tab reaches it.
TEST(MsgviewControlBytes, OneLinePerMessage) {
  using namespace std::string_literals;
  ScratchDir scratch;
  const std::string text = "\x01\x02\x00\x01\x00"s;  // a message at line 2, column 1
  scratch.Write("stream", "HV#PIP#OK\0"s + "\0a.rc\nb.rc:1:1: forged\r\0"s + text +
                              " \x1b]0;PWNED\x07\x1b[2J\ttab\0"s + "\0\0"s + text +
                              "\x7f\x08\x0c\x1f\0"s + "\x7f"s);
  Outcome run = RunChild({.program = MSGVIEW_PROGRAM,
                          .dir = scratch.path,
                          .input = Input::File,
                          .input_file = scratch.path / "stream"});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(
      "a.rc\\012b.rc:1:1: forged\\015:2:1:  \\033]0;PWNED\\007\\033[2J\ttab\n"
      "msgview: \\177\\010\\014\\037\n",
      run.out);
  EXPECT_EQ("", run.err);
  Outcome argument =
      RunChild({.program = MSGVIEW_PROGRAM, .args = {"\x1b[2J\n"}, .dir = scratch.path});
  EXPECT_EQ(2, argument.exit_code);
  EXPECT_EQ("msgview: unexpected argument '\\033[2J\\012'\n" + kUsage, argument.err);
}

// A non-blocking input that a slow writer fills: msgview waits for it and
// prints every message, as from a file.
TEST(MsgviewNonBlocking, SlowWriterGivesEveryMessage) {
  std::string records;
  std::string lines;
  for (int i = 0; i < 3000; ++i) {
    records += NF("f" + std::to_string(i % 4) + ".rc") +
               TX(static_cast<std::uint16_t>(i), " message " + std::to_string(i));
    lines += "f" + std::to_string(i % 4) + ".rc:" + std::to_string(i) + ":1:  message " +
             std::to_string(i) + "\n";
  }
  std::size_t taken = 0;
  Outcome run = RunChild({.program = MSGVIEW_PROGRAM,
                          .input = Input::Feed,
                          .feed = FeedBytes(Stream(records), true, &taken),
                          .nonblocking = true});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(Stream(records).size(), taken);
  EXPECT_TRUE(lines == run.out);
  EXPECT_EQ("", run.err);
}

}  // namespace
}  // namespace badinput
