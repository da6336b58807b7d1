// SPDX-License-Identifier: MIT
// Every program's standard output as a non-blocking pipe that a slow reader
// drains: a write that would block waits, and the reader gets every byte of
// a blocking run, with the same exit code and nothing on standard error. A
// write that fails for good is reported once and the run ends with 1.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/kora_texts.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace badinput {
namespace {

using namespace kora_test;
namespace fs = std::filesystem;

// Outputs of some hundred kilobytes, far past a pipe's buffer: a script
// with two errors on each of its 6000 lines; a configuration file of 676
// bindings, dumped as a script and as a page; the stream of 20000 messages.
class Outputs : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir;
    std::string bad;
    for (int i = 0; i < 6000; ++i) bad += "a:N" + std::to_string(i) + ";\n";
    scratch_->Write("BAD.KRS", bad);
    std::string good;
    for (char key = 'a'; key <= 'z'; ++key)
      for (char second = 'a'; second <= 'z'; ++second)
        good += "CTRL-" + std::string(1, key) + " + " + second + " : UnDo;\n";
    scratch_->Write("T.KRS", good);
    RunChild({.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch_->path});
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "Error a.rc " + std::to_string(i) + ": message\n";
    scratch_->Write("lines", lines);
    Outcome stream = RunChild({.program = HRCFILT_PROGRAM,
                               .dir = scratch_->path,
                               .input = Input::File,
                               .input_file = scratch_->path / "lines"});
    scratch_->Write("stream", stream.out);
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  static ScratchDir* scratch_;
};

ScratchDir* Outputs::scratch_ = nullptr;

struct Writer {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  Input input;
  std::size_t at_least;  // the blocking run's output is this long at least
};

std::vector<Writer> Writers() {
  return {{"kora", KORA_PROGRAM, {"BAD", "BAD"}, Input::Empty, 400000},
          {"msgview", MSGVIEW_PROGRAM, {}, Input::File, 400000},
          {"krbdump", KRBDUMP_PROGRAM, {"T.KRB"}, Input::Empty, 12000},
          {"krbdump", KRBDUMP_PROGRAM, {"--html", "T.KRB"}, Input::Empty, 200000}};
}

TEST_F(Outputs, SlowNonBlockingReaderGetsEveryByte) {
  for (const Writer& w : Writers()) {
    Launch launch{.program = w.program,
                  .args = w.args,
                  .dir = scratch_->path,
                  .input = w.input,
                  .input_file = scratch_->path / "stream"};
    const Outcome blocking = RunChild(launch);
    ASSERT_GE(blocking.out.size(), w.at_least) << w.name;
    launch.output = Output::SlowReader;
    launch.nonblocking = true;
    const Outcome run = RunChild(launch);
    ASSERT_FALSE(run.hung) << w.name;
    EXPECT_EQ(0, run.signal) << w.name;
    EXPECT_EQ(blocking.exit_code, run.exit_code) << w.name;
    EXPECT_EQ(blocking.out.size(), run.out.size()) << w.name;
    EXPECT_TRUE(MaskTime(blocking.out) == MaskTime(run.out)) << w.name;
    EXPECT_EQ("", run.err) << w.name;
  }
}

// A full disk: one report, exit code 1, also where the run had succeeded.
TEST_F(Outputs, LostWriteReportedOnceWithExitCodeOne) {
  std::vector<Writer> writers = Writers();
  writers.push_back({"kora", KORA_PROGRAM, {"T", "T"}, Input::Empty, 0});
  for (const Writer& w : writers) {
    const Outcome run = RunChild({.program = w.program,
                                  .args = w.args,
                                  .dir = scratch_->path,
                                  .input = w.input,
                                  .input_file = scratch_->path / "stream",
                                  .output = Output::Full});
    EXPECT_EQ(0, run.signal) << w.name;
    EXPECT_EQ(1, run.exit_code) << w.name;
    EXPECT_EQ(std::string(w.name) + ": writing standard output: No space left on device\n",
              run.err);
  }
}

// kitprep's progress reaches a slow non-blocking reader whole.
TEST(KitprepOutput, SlowNonBlockingReaderGetsEveryByte) {
  ScratchDir scratch;
  fs::copy(KITPREP_DEMO_KIT, scratch.path / "kit", fs::copy_options::recursive);
  Launch launch{.program = KITPREP_PROGRAM, .args = {"kit"}, .dir = scratch.path};
  const Outcome blocking = RunChild(launch);
  ASSERT_EQ(0, blocking.exit_code);
  launch.output = Output::SlowReader;
  launch.nonblocking = true;
  const Outcome run = RunChild(launch);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(blocking.out, run.out);
  EXPECT_EQ("", run.err);
}

}  // namespace
}  // namespace badinput
