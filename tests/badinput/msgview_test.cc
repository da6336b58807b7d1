// msgview's command line: --help and --version answer on standard output;
// any other argument is a usage error that reads no input.
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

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
    {{"--version"}, "msgview (Kora kit) 1.0\n", "", 0},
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
    Outcome run = RunChild({.program = MSGVIEW_PROGRAM, .args = c.args, .dir = scratch.path, .input = Input::File,
                            .input_file = scratch.path / "stream"});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(c.exit_code, run.exit_code) << c.args[0];
    EXPECT_EQ(c.out, run.out) << c.args[0];
    EXPECT_EQ(c.err, run.err) << c.args[0];
  }
}

}  // namespace
}  // namespace badinput
