// SPDX-License-Identifier: MIT
// kora-fmt as a program: in place, from standard input, --check, its exit
// codes, and the replacement of a file when something goes wrong.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using kora_test::Input;
using kora_test::Launch;
using kora_test::Output;
using kora_test::RunChild;
using kora_test::ScratchDir;

constexpr char kLoose[] = "a:CursorUp;\nctrl-b : undo;\n";
// The longest key, "CTRL-b", sets the column: "a" is padded to its six characters, then a space
// and the colon follow.
constexpr char kTidy[] = "a      : CursorUp;\nCTRL-b : UnDo;\n";
constexpr char kBroken[] = "a : ;\n";

// Looks at the top level of the directory only and knows temporaries by their prefix; if the
// program named them otherwise, leftovers would go unnoticed here.
bool NoTemporaryLeft(const ScratchDir& scratch) {
  for (const auto& entry : fs::directory_iterator(scratch.path)) {
    if (entry.path().filename().string().starts_with(".kora-fmt-")) return false;
  }
  return true;
}

TEST(KoraFmt, StandardInputToStandardOutput) {
  ScratchDir scratch;
  scratch.Write("in.krs", kLoose);
  // No argument at all and a lone "-" must both mean standard input.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}}) {
    const auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = args, .input = Input::File,
                               .input_file = scratch.path / "in.krs"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, kTidy);
  }
}

// Standard output on a full disk: the exit code says the text is lost.
TEST(KoraFmt, LostStandardOutput) {
  ScratchDir scratch;
  scratch.Write("in.krs", kLoose);
  const auto run = RunChild({.program = KORA_FMT_PROGRAM, .input = Input::File,
                             .input_file = scratch.path / "in.krs", .output = Output::Full});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("kora-fmt: writing standard output"), std::string::npos) << run.err;
}

// An editor filters its text through the program: a script with errors
// comes back as it went in.
TEST(KoraFmt, StandardInputWithErrorsComesBackUnchanged) {
  ScratchDir scratch;
  scratch.Write("in.krs", kBroken);
  const auto run = RunChild({.program = KORA_FMT_PROGRAM, .input = Input::File,
                             .input_file = scratch.path / "in.krs"});
  // The text comes back whole, so the exit code and the message are what tell a caller that
  // nothing was laid out. The message names standard input as "-".
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, kBroken);
  EXPECT_NE(run.err.find("Error - 1:"), std::string::npos) << run.err;
}

TEST(KoraFmt, InPlaceEachFileOnItsOwn) {
  ScratchDir scratch;
  scratch.Write("one.krs", kLoose);
  scratch.Write("bad.krs", kBroken);
  scratch.Write("two.krs", kTidy);
  // The limit lies below 65536: a file of 65521 bytes is already refused as larger than 64K.
  scratch.Write("big.krs", std::string(65521, ' '));
  chmod((scratch.path / "one.krs").c_str(), 0640);
  const auto run = RunChild({.program = KORA_FMT_PROGRAM,
                             .args = {"one.krs", "bad.krs", "two.krs", "big.krs"},
                             .dir = scratch.path});
  // One failed file is enough for exit code 1, yet the files before and after it are still
  // handled. Messages give the file name in capitals, hence BAD.KRS below.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(scratch.Read("one.krs"), kTidy);
  EXPECT_EQ(scratch.Read("bad.krs"), kBroken);
  EXPECT_EQ(scratch.Read("two.krs"), kTidy);
  EXPECT_EQ(scratch.Read("big.krs")->size(), 65521u);
  EXPECT_NE(run.out.find("Error BAD.KRS 1:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("File BIG.KRS larger than 64K."), std::string::npos) << run.out;
  struct stat info {};
  ASSERT_EQ(stat((scratch.path / "one.krs").c_str(), &info), 0);
  // The mask removes the file type bits from st_mode; what is left must be the 0640 set before the
  // run.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(NoTemporaryLeft(scratch));
}

TEST(KoraFmt, CheckNamesWhatWouldChange) {
  ScratchDir scratch;
  scratch.Write("loose.krs", kLoose);
  scratch.Write("tidy.krs", kTidy);
  auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = {"--check", "loose.krs", "tidy.krs"},
                       .dir = scratch.path});
  EXPECT_EQ(run.exit_code, 1);
  // Only names of files that would change are printed, so the output can serve as a list; the
  // files themselves stay untouched.
  EXPECT_EQ(run.out, "loose.krs\n");
  EXPECT_EQ(scratch.Read("loose.krs"), kLoose);
  run = RunChild({.program = KORA_FMT_PROGRAM, .args = {"--check", "tidy.krs"}, .dir = scratch.path});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
}

TEST(KoraFmt, Options) {
  // Exit code 2 stands for a wrong command line, 1 for a file that could not be handled.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "usage: kora-fmt", ""},
      {{"--version"}, 0, "kora-fmt (Kora kit) ", ""},
      {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
      {{"no-such-file.krs"}, 1, "", "no-such-file.krs: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = c.args});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// A link the user made is followed: the file it names gets the layout, the
// link stays.
TEST(KoraFmt, ThroughALink) {
  ScratchDir scratch;
  scratch.Write("real.krs", kLoose);
  // The target is relative and resolves from the link's own directory, the scratch directory.
  fs::create_symlink("real.krs", scratch.path / "link.krs");
  const auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = {"link.krs"}, .dir = scratch.path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Renaming a new file over the path given would put a plain file where the link was.
  EXPECT_TRUE(fs::is_symlink(scratch.path / "link.krs"));
  EXPECT_EQ(scratch.Read("real.krs"), kTidy);
}

// A directory the user may not write: the file, which the user may write,
// is written in place.
TEST(KoraFmt, ReadOnlyDirectory) {
  // Only root can give the file to another user, and root itself is not held back by directory
  // permissions, so the child has to run unprivileged.
  if (geteuid() != 0) GTEST_SKIP() << "runs as another user: run as root";
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  scratch.Write("ro/t.krs", kLoose);
  chown((scratch.path / "ro/t.krs").c_str(), 65534, 65534);
  // Without write permission on the directory no new file can be created beside t.krs, so
  // replacing it by rename is out; its own permissions still allow writing.
  chmod((scratch.path / "ro").c_str(), 0555);
  const auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = {"t.krs"},
                             .dir = scratch.path / "ro", .unprivileged = true});
  chmod((scratch.path / "ro").c_str(), 0755);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(scratch.Read("ro/t.krs"), kTidy);
}

// No room for the new file: the old one stays whole, no temporary is left.
TEST(KoraFmt, FullDisk) {
  ScratchDir scratch;
  scratch.Write("t.krs", kLoose);
  // The size limit plays the full disk: 10 bytes are fewer than the 19 of kTidy's first line, so
  // the output cannot be written whole.
  const auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = {"t.krs"}, .dir = scratch.path,
                             .file_size_limit = 10});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot write the file"), std::string::npos) << run.err;
  EXPECT_EQ(scratch.Read("t.krs"), kLoose);
  EXPECT_TRUE(NoTemporaryLeft(scratch));
}

// A signal at any moment: the old file or the new one, whole, and no
// temporary left.
TEST(KoraFmt, SignalsAtRandomMoments) {
  ScratchDir scratch;
  std::string loose;
  std::string letters = "abcdefghijklmnopqrstuvwxyz";
  // Makes 12 * 26 = 312 bindings, all on one line.
  for (int n = 1; n <= 12; ++n)
    for (const char letter : letters)
      loose += "ctrl-F" + std::to_string(n) + "+" + letter + ":undo;";
  scratch.Write("ref.krs", loose);
  ASSERT_EQ(RunChild({.program = KORA_FMT_PROGRAM, .args = {"ref.krs"}, .dir = scratch.path})
                .exit_code,
            0);
  const std::string tidy = scratch.Read("ref.krs").value_or("");
  // If both texts were equal, the check for either one below would prove nothing.
  ASSERT_NE(tidy, loose);
  // The fixed seed repeats the same delays on every run, but where in the program a signal lands
  // still varies with timing.
  std::mt19937 random(2718);
  std::uniform_int_distribution<long> delay_us(0, 6000);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int round = 0; round < 15; ++round) {
      // Written anew each round, since the round before may have left the tidy text.
      scratch.Write("t.krs", loose);
      const auto run = RunChild({.program = KORA_FMT_PROGRAM, .args = {"t.krs"},
                                 .dir = scratch.path, .signal = sig,
                                 .signal_after_us = delay_us(random)});
      // A missing file reads as "(none)", which equals neither text, so losing the file fails the
      // test.
      const std::string now = scratch.Read("t.krs").value_or("(none)");
      EXPECT_TRUE(now == loose || now == tidy) << "signal " << sig << ": " << now.size();
      EXPECT_TRUE(NoTemporaryLeft(scratch));
      // Either the program finished before the signal came, or it must end by that very signal; an
      // ordinary exit with an error code is not accepted.
      EXPECT_TRUE(run.exit_code == 0 || run.signal == sig);
    }
  }
}

// The shipped example is kept in its layout.
TEST(KoraFmt, TheShippedExampleIsLaidOut) {
  const auto run = RunChild(
      {.program = KORA_FMT_PROGRAM, .args = {"--check", KORA_EXAMPLES "/default.krs"}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

}  // namespace
