// SPDX-License-Identifier: MIT
// The child-process runner, the scratch directory and the time mask that
// every suite relies on: what a child gets, what comes back, and what is
// left afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/kora_texts.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace kora_test {
namespace {

namespace fs = std::filesystem;

// Feeds `script` to `sh -c` and leaves every other Launch field at its default, so a case that
// changes the input, the environment or the directory spells out its Launch instead.
Launch Shell(const std::string& script) { return {.program = "/bin/sh", .args = {"-c", script}}; }

struct RunCase {
  const char* name;
  Launch launch;
  // A std::string rather than a C string because output may hold NUL bytes: the Argv0 row expects
  // "named" and "/proc/self/cmdline", each with its NUL, 6 + 19 = 25 bytes, and without the
  // explicit length the text would stop after "named".
  std::string out;
  std::string err;
  // For a row with a `body`, this is the value the body returns: Body returns the result of
  // write(), 4 for the four bytes of "body".
  int exit_code;
};

// Each row changes little from the defaults, so a failure points at one feature. In ClosedInput,
// cat fails on the missing descriptor and `2>&-` silences its complaint, so err stays empty and
// the echoed status is 1. In Environment, `${HOME+ home}` adds text only if HOME is set, so a bare
// "1" shows that the parent's variables did not leak in.
const RunCase kRunCases[] = {
    {"OutErrAndExitCode", Shell("printf out; printf err >&2; exit 3"), "out", "err", 3},
    {"MergedInOrder",
     {.program = "/bin/sh", .args = {"-c", "printf 1; printf 2 >&2; printf 3"}, .merged = true},
     "123",
     "",
     0},
    {"EmptyInput", Shell("wc -c"), "0\n", "", 0},
    {"ClosedInput",
     {.program = "/bin/sh", .args = {"-c", "cat 2>&-; echo $?"}, .input = Input::Closed},
     "1\n",
     "",
     0},
    {"Argv0",
     {.program = "/bin/cat", .args = {"/proc/self/cmdline"}, .argv0 = "named"},
     std::string("named\0/proc/self/cmdline\0", 25),
     "",
     0},
    {"Environment",
     {.program = "/bin/sh", .args = {"-c", "echo \"$A${HOME+ home}\""}, .environment = {{"A=1"}}},
     "1\n",
     "",
     0},
    {"WorkingDirectory", {.program = "/bin/sh", .args = {"-c", "pwd"}, .dir = "/"}, "/\n", "", 0},
    {"Feed",
     {.program = "/bin/cat",
      .input = Input::Feed,
      .feed = [](int fd, pid_t) { (void)!write(fd, "fed", 3); }},
     "fed",
     "",
     0},
    {"Body",
     {.body = [] { return static_cast<int>(write(STDOUT_FILENO, "body", 4)); }},
     "body",
     "",
     4},
    // Exit code 3: both the input pipe and the output pipe are non-blocking.
    {"NonBlocking",
     {.input = Input::Feed,
      .nonblocking = true,
      .body =
          [] {
            // Each descriptor has its own bit, so the exit code tells which one is wrong: 1 means
            // only the input is non-blocking, 2 only the output.
            return ((fcntl(0, F_GETFL) & O_NONBLOCK) ? 1 : 0) +
                   ((fcntl(1, F_GETFL) & O_NONBLOCK) ? 2 : 0);
          }},
     "",
     "",
     3},
    {"MemoryLimit",
     {.memory_limit = rlim_t{1} << 30,
      .body =
          [] {
            // Reads the limit back inside the child, where it must be in force; 1 << 30 is 1 GiB
            // of address space. The shift binds tighter than ==, so the comparison is with the
            // whole value.
            rlimit limit{};
            return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur == rlim_t{1} << 30 ? 0 : 1;
          }},
     "",
     "",
     0},
};

TEST(RunChild, WhatTheChildGetsAndGives) {
  for (const RunCase& c : kRunCases) {
    const Outcome run = RunChild(c.launch);
    // Checked first, with err in the message, because after a failed setup err holds the reason
    // and the checks below would only show its consequences.
    EXPECT_FALSE(run.setup_failed) << c.name << ": " << run.err;
    EXPECT_FALSE(run.hung) << c.name;
    EXPECT_EQ(c.exit_code, run.exit_code) << c.name;
    EXPECT_EQ(c.out, run.out) << c.name;
    EXPECT_EQ(c.err, run.err) << c.name;
    EXPECT_EQ(c.out.size(), run.out_size) << c.name;
  }
}

// Fed at once or slowly, every byte arrives and is counted.
TEST(RunChild, FeedBytes) {
  // The lines differ, so lost or reordered pieces show up. They come to 48890 bytes: 5000 times 6
  // for "line " and the newline, plus 18890 digits.
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "line " + std::to_string(i) + "\n";
  for (bool slow : {false, true}) {
    std::size_t taken = 0;
    const Outcome run = RunChild(
        {.program = "/bin/cat", .input = Input::Feed, .feed = FeedBytes(bytes, slow, &taken)});
    EXPECT_EQ(0, run.exit_code) << slow;
    // Compared inside EXPECT_TRUE so that a failure does not print both long strings.
    EXPECT_TRUE(bytes == run.out) << slow;
    EXPECT_EQ(bytes.size(), taken) << slow;
  }
  // A child that reads nothing takes what the pipe holds, not all.
  std::size_t taken = 0;
  const Outcome run = RunChild({.program = "/bin/true",
                                .input = Input::Feed,
                                .feed = FeedBytes(std::string(1 << 20, 'x'), false, &taken)});
  EXPECT_EQ(0, run.exit_code);
  EXPECT_LT(taken, std::size_t{1} << 20);
}

TEST(RunChild, InputAndOutputFiles) {
  ScratchDir dir;
  dir.Write("in", "from a file");
  const Outcome run = RunChild({.program = "/bin/cat",
                                .dir = dir.path,
                                .input = Input::File,
                                .input_file = dir.path / "in",
                                .output = Output::File,
                                .output_file = dir.path / "out"});
  EXPECT_EQ(0, run.exit_code);
  // Output sent to a file is not captured as well, so `out` stays empty.
  EXPECT_EQ("", run.out);
  EXPECT_EQ(std::optional<std::string>("from a file"), dir.Read("out"));
}

// Only the end of the output is kept track of; a closed reader and a file
// past its size limit meet the default signal actions.
TEST(RunChild, CountedOutputAndTheDefaultSignals) {
  const Outcome counted = RunChild({.program = "/bin/sh",
                                    .args = {"-c", "head -c 100000 /dev/zero; printf x"},
                                    .output = Output::Count});
  EXPECT_EQ("", counted.out);
  EXPECT_EQ(100001u, counted.out_size);
  // The closing 'x' differs from the zeros before it, so this proves that the very last byte was
  // seen, not just one from the bulk.
  EXPECT_EQ('x', counted.last_byte);

  // `yes` writes without end, so only the signal can stop it this way; were SIGPIPE ignored in the
  // child, its write would fail with an error and it would exit with a code instead.
  const Outcome closed = RunChild({.program = "/usr/bin/yes", .output = Output::ClosedReader});
  EXPECT_EQ(SIGPIPE, closed.signal);

  ScratchDir dir;
  const Outcome limited = RunChild({.program = "/usr/bin/head",
                                    .args = {"-c", "10", "/dev/zero"},
                                    .dir = dir.path,
                                    .output = Output::File,
                                    .output_file = dir.path / "out",
                                    .file_size_limit = 3});
  // The first three bytes fit below the limit and stay in the file; writing beyond them raises the
  // signal.
  EXPECT_EQ(SIGXFSZ, limited.signal);
  EXPECT_EQ(std::optional<std::string>(std::string(3, '\0')), dir.Read("out"));
}

TEST(RunChild, DeadlineKillsAHang) {
  const Outcome run = RunChild({.program = "/bin/sleep", .args = {"10"}, .timeout_seconds = 1});
  EXPECT_TRUE(run.hung);
  EXPECT_EQ(SIGKILL, run.signal);
  // A child ended by a signal has no exit code, which -1 stands for.
  EXPECT_EQ(-1, run.exit_code);
}

TEST(RunChild, ChildThatCannotStartSaysWhy) {
  const Outcome no_dir = RunChild({.program = "/bin/true", .dir = "/nonexistent/dir"});
  EXPECT_TRUE(no_dir.setup_failed);
  // The message names the step that failed, then the system's error text; a missing program below
  // differs only in the step.
  EXPECT_EQ("test setup failed: chdir: No such file or directory", no_dir.err);
  const Outcome no_program = RunChild({.program = "/nonexistent/program"});
  EXPECT_TRUE(no_program.setup_failed);
  EXPECT_EQ("test setup failed: exec: No such file or directory", no_program.err);
  // A program that fails by itself is no setup failure, whatever its code.
  EXPECT_FALSE(RunChild(Shell("echo 'test setup failed: ' >&2; exit 125")).setup_failed);
}

// The program may lie where the unprivileged user cannot go (a clone in a
// private directory): the child runs a copy.
TEST(RunChild, UnprivilegedChildRunsFromAReachableCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: every child is unprivileged already";
  if (!CanRunUnprivileged()) GTEST_SKIP() << NoUnprivilegedRun();
  // The default reach gives mode 0700, so the unprivileged user cannot enter and could not run the
  // program from here.
  ScratchDir hidden;
  fs::copy_file("/usr/bin/id", hidden.path / "id");
  // The working directory must be reachable by that user too, hence a second directory with the
  // wider reach.
  ScratchDir open(ScratchDir::Reach::Everyone);
  const Outcome run = RunChild({.program = (hidden.path / "id").string(),
                                .args = {"-u"},
                                .dir = open.path,
                                .unprivileged = true});
  EXPECT_FALSE(run.setup_failed) << run.err;
  EXPECT_EQ("65534\n", run.out);
}

TEST(ScratchDir, PrivateOrReachableAndRemovedWhateverItsModes) {
  // Declared outside the block so that the path outlives the object, whose destructor runs at the
  // closing brace.
  fs::path kept;
  {
    ScratchDir dir;
    kept = dir.path;
    EXPECT_EQ(fs::perms::owner_all, fs::status(dir.path).permissions());
    dir.Write("a/b/c", "bytes");
    EXPECT_TRUE(dir.Exists("a/b/c"));
    EXPECT_EQ(std::optional<std::string>("bytes"), dir.Read("a/b/c"));
    EXPECT_EQ(std::nullopt, dir.Read("missing"));
    // The inner directory goes first: once "a" has lost its search permission, an ordinary user
    // can no longer reach "a/b" to change it. Afterwards neither can be emptied by such a user
    // until its permissions are restored.
    fs::permissions(dir.path / "a/b", fs::perms::none);
    fs::permissions(dir.path / "a", fs::perms::owner_read);
  }
  EXPECT_FALSE(fs::exists(kept));
  ScratchDir open(ScratchDir::Reach::Everyone);
  EXPECT_TRUE(ReachableByEveryone(open.path));
  // Two calls must give the same object, not merely equal paths, so addresses are compared.
  EXPECT_EQ(&ProcessScratchDir(), &ProcessScratchDir());
}

TEST(MaskTime, EveryFormOfTheElapsedTime) {
  const std::pair<std::string, std::string> cases[] = {
      {"No errors, No warnings, 1 lines, 0.05 sec.\n", "No errors, No warnings, 1 lines, T sec.\n"},
      {"1 Error, No warnings, 9 lines, 1 min 0.05 sec.\n",
       "1 Error, No warnings, 9 lines, T sec.\n"},
      {"2 Errors, No warnings, 3 lines, 1 hr 2.50 sec.\n",
       "2 Errors, No warnings, 3 lines, T sec.\n"},
      {"Parser Stack Overflow.\n", "Parser Stack Overflow.\n"},
  };
  // The minutes or hours before the seconds vanish into the single T, so "1 min 0.05 sec." and
  // "0.05 sec." both end as "T sec."; text without a time comes back unchanged.
  for (const auto& [text, masked] : cases) EXPECT_EQ(masked, MaskTime(text)) << text;
  EXPECT_EQ(kora::kBanner, kBannerText);
}

}  // namespace
}  // namespace kora_test
