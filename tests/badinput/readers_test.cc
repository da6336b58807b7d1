// The readers on files and streams that cannot be read: one message on
// standard error, exit code 1, nothing on standard output.
#include <string>

#include <gtest/gtest.h>

#include "child.h"

namespace badinput {
namespace {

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
    {"KrbdumpOnDirectory", KRBDUMP_PROGRAM, {"{dir}"}, Input::Empty, "krbdump: {dir}: cannot read the file\n", 1},
    {"KrbdumpOnMissingFile", KRBDUMP_PROGRAM, {"{dir}/nosuch.KRB"}, Input::Empty,
     "krbdump: {dir}/nosuch.KRB: cannot open the file\n", 1},
    {"KrbdumpOnEmptyFile", KRBDUMP_PROGRAM, {"/dev/null"}, Input::Empty,
     "krbdump: /dev/null: offset 0: file of 0 bytes is too short (at least 82)\n", 1},
    {"MsgviewFromDirectory", MSGVIEW_PROGRAM, {}, Input::Directory, "msgview: reading standard input: Is a directory\n", 1},
    {"MsgviewFromClosedInput", MSGVIEW_PROGRAM, {}, Input::Closed,
     "msgview: reading standard input: Bad file descriptor\n", 1},
};

class Readers : public testing::TestWithParam<ReaderCase> {};

TEST_P(Readers, ExactOutcome) {
  const ReaderCase& c = GetParam();
  Scratch scratch;
  auto expand = [&](std::string text) {
    if (const std::size_t at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, scratch.path.string());
    return text;
  };
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(expand(arg));
  Outcome run = RunChild({.program = c.program, .args = args, .dir = scratch.path, .input = c.input});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(expand(c.err), run.err);
}

INSTANTIATE_TEST_SUITE_P(Unreadable, Readers, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace badinput
