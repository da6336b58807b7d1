// SPDX-License-Identifier: MIT
#include "kora/driver.h"
#include "kora/compile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/kora_texts.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace kora {
namespace {

using namespace kora_test;

// Checks the compiler's command line from outside and from within. The table-driven tests write
// script files into a scratch directory, start the program as a child process there, and compare
// its console text, exit code and files with what a case expects. Run times differ between runs,
// so MaskTime is applied to the text before it is compared. The later tests call the name
// completion, the summary line and RunKora directly in the test process, where the console text is
// read from the Compile object instead of a pipe.
struct File {
  std::string name;
  std::string bytes;
};

// One child run and what it must leave. An empty absent list means that no file is checked, not
// that the run wrote none. The seconds in out appear as "T sec." because the real output is masked
// before the comparison.
struct CommandLineCase {
  std::vector<File> files;
  std::vector<std::string> args;
  std::string out;  // after the banner
  int exit_code;
  std::vector<std::string> absent;  // files that must not exist afterwards
};

// Must stay above kCommandLines, which copies it: objects in one source file are initialized in
// the order they are defined. Its single line break is what the summaries count as "1 lines".
const std::string kScript = "a : CursorUp;\n";

// Exit codes tell the failures apart: 1 for usage or script errors, 2 for a file not found or not
// created, 3 for a script too large, 5 for an empty one. The size limit is tested on both sides:
// 65520 spaces compile with 0 lines, 65521 are refused. A script counts as empty after cleaning
// too, so three carriage returns, or byte 26 ahead of a valid assignment, give exit code 5.
const CommandLineCase kCommandLines[] = {
    {{}, {}, kUsageText, 1, {}},
    {{{"keys.KRS", kScript}}, {"keys"}, kUsageText, 1, {"out.KRB"}},
    {{{"keys.KRS", kScript}}, {"keys", "-c", "/C"}, kUsageText, 1, {"out.KRB"}},
    // The script is read before the rest of the command line is looked at.
    {{{"keys.KRS", kScript}}, {"keys", "out", "extra"}, kUsageText, 1, {"out.KRB"}},
    {{}, {"missing", "out"}, "File missing.KRS not found.\n" + kUsageText, 2, {"out.KRB"}},
    {{}, {"missing", "out", "extra"}, "File missing.KRS not found.\n" + kUsageText, 2, {}},
    {{{"big.KRS", std::string(65521, ' ')}},
     {"big", "out"},
     "File big.KRS larger than 64K.\n" + kUsageText,
     3,
     {"out.KRB"}},
    {{{"e.KRS", ""}}, {"e", "out"}, "File e.KRS is empty.\n" + kUsageText, 5, {"out.KRB"}},
    {{{"e.KRS",
       "\x1a"
       "a : CursorUp;"}},
     {"e", "out"},
     "File e.KRS is empty.\n" + kUsageText,
     5,
     {}},
    {{{"e.KRS", "\r\r\r"}}, {"e", "out"}, "File e.KRS is empty.\n" + kUsageText, 5, {}},
    {{{"keys.KRS", kScript}},
     {"keys", "nodir/out"},
     "Can't create new file nodir/out.KRB.\n" + kUsageText,
     2,
     {}},
    {{{"keys.KRS", kScript}},
     {"-C", "keys", "/c", "out", "-c"},
     "No errors, No warnings, 1 lines, T sec.\n",
     0,
     {}},
    {{{"keys.KRS", std::string(65520, ' ')}},
     {"keys", "out"},
     "No errors, No warnings, 0 lines, T sec.\n",
     0,
     {}},
    {{{"keys.KRS", "a : CursorUp\n"}},
     {"keys", "out"},
     "Error keys.KRS 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1,
     {}},
    {{{"keys.KRS", "a : CursorUp CursorDown;;\n"}},
     {"keys", "out"},
     "Error keys.KRS 1: Unexpected 'CursorDown'.\nError keys.KRS 2: Unexpected end of file.\n"
     "2 Fatal Errors, No warnings, 1 lines, T sec.\n",
     1,
     {}},
    // Letter case: an existing file is found whatever case the name was
    // written in, and the printed name is the one on disk (the directory
    // part as written); a name that matches no entry is printed as written.
    {{{"KEYS.KRS", kScript}}, {"Keys", "out"}, "No errors, No warnings, 1 lines, T sec.\n", 0, {}},
    {{{"KEYS.KRS", "a : CursorUp\n"}},
     {"Keys", "out"},
     "Error KEYS.KRS 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1,
     {}},
    {{{"sub/Keys.krs", "a : CursorUp\n"}},
     {"./sub/keys.krs", "out"},
     "Error ./sub/Keys.krs 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1,
     {}},
    {{{"Keys.krs", kScript}},
     {"keys.krs", "Sub/out"},
     "Can't create new file Sub/out.KRB.\n" + kUsageText,
     2,
     {}},
    {{{"keys.txt", "x"}},
     {"keys.txt", "out."},
     "Error keys.txt 1: Unexpected end of file.\n1 Fatal Error, No warnings, 0 lines, T sec.\n",
     1,
     {}},
};

TEST(CommandLine, EachCaseGivesItsMessagesAndExitCode) {
  for (const CommandLineCase& test : kCommandLines) {
    // A new directory per case keeps an out.KRB written by one case from upsetting the absent
    // check of the next.
    ScratchDir dir;
    for (const File& file : test.files) dir.Write(file.name, file.bytes);
    Outcome run = RunChild({.program = KORA_PROGRAM, .args = test.args, .dir = dir.path});
    std::string label = test.args.empty() ? "(none)" : test.args[0] + " ...";
    EXPECT_EQ(kBannerText + test.out, MaskTime(run.out)) << label;
    EXPECT_EQ(test.exit_code, run.exit_code) << label;
    for (const std::string& name : test.absent)
      EXPECT_FALSE(dir.Exists(name)) << label << " " << name;
  }
}

// The directory carries the completed name d.KRS, so looking up "d" succeeds and the failure comes
// from reading. Unlike the file errors in the table, this one ends with code 6 and without the
// usage text.
TEST(CommandLine, DirectoryAsScriptIsAReadError) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path / "d.KRS");
  Outcome run = RunChild({.program = KORA_PROGRAM, .args = {"d", "out"}, .dir = dir.path});
  EXPECT_EQ(kBannerText + "Read error on file d.KRS.\n", run.out);
  EXPECT_EQ(6, run.exit_code);
}

TEST(CommandLine, CarriageReturnsAndTextAfterByte26AreDropped) {
  ScratchDir dir;
  // The second line holds an undefined symbol and a stray token, so the output contains messages
  // with the file name and line number. These would shift if carriage returns were counted or the
  // text after byte 26 were parsed.
  dir.Write("lf.KRS", "a : CursorUp;\nb : x y;\n");
  dir.Write("crlf.KRS",
            "a : CursorUp;\r\nb : x y;\r\n\x1a"
            "garbage ###");
  Outcome lf = RunChild({.program = KORA_PROGRAM, .args = {"lf", "out1"}, .dir = dir.path});
  Outcome crlf = RunChild({.program = KORA_PROGRAM, .args = {"crlf", "out2"}, .dir = dir.path});
  std::string expected = MaskTime(lf.out);
  // Turns the first run's text into the one expected for crlf.KRS. The new text is 10 characters
  // long, so a step of 9 lands on its closing space, which may also open the next match. The
  // replacement holds no " lf.KRS " itself, so the loop ends.
  for (std::size_t at = 0; (at = expected.find(" lf.KRS ", at)) != std::string::npos; at += 9) {
    expected.replace(at, 8, " crlf.KRS ");
  }
  EXPECT_EQ(expected, MaskTime(crlf.out));
  EXPECT_EQ(lf.exit_code, crlf.exit_code);
  EXPECT_EQ(dir.Read("out1.KRB"), dir.Read("out2.KRB"));
}

// The configuration file is replaced through symbolic links, which stay,
// and keeps its permission bits; a compile with errors creates nothing
// behind a dangling link.
TEST(CommandLine, OutputBehindLinksAndItsPermissions) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  dir.Write("good.KRS", "a : CursorUp;");
  dir.Write("bad.KRS", "a : nosuch;");
  // The link's target is relative, so it resolves beside the link, inside the scratch directory.
  fs::create_symlink("target.KRB", dir.path / "dangling.KRB");
  EXPECT_EQ(
      1,
      RunChild({.program = KORA_PROGRAM, .args = {"bad", "dangling"}, .dir = dir.path}).exit_code);
  // is_symlink looks at the link itself and does not follow it, so it holds even while the target
  // is missing.
  EXPECT_TRUE(fs::is_symlink(dir.path / "dangling.KRB"));
  EXPECT_FALSE(dir.Exists("target.KRB"));

  EXPECT_EQ(
      0,
      RunChild({.program = KORA_PROGRAM, .args = {"good", "dangling"}, .dir = dir.path}).exit_code);
  EXPECT_TRUE(fs::is_symlink(dir.path / "dangling.KRB"));
  // A missing file reads as an empty string here, giving size 0 and a plain mismatch instead of an
  // exception.
  EXPECT_EQ(99u, dir.Read("target.KRB").value_or("").size());

  dir.Write("old.KRB", "old");
  // Mode 0640 differs from the usual 0644 of a new file, so a replacement that took default
  // permissions would show.
  fs::permissions(dir.path / "old.KRB",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(
      0, RunChild({.program = KORA_PROGRAM, .args = {"good", "old"}, .dir = dir.path}).exit_code);
  EXPECT_EQ(99u, dir.Read("old.KRB").value_or("").size());
  // The mask with perms::all leaves the nine read, write and execute bits, so special bits play no
  // part in the comparison.
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
            fs::status(dir.path / "old.KRB").permissions() & fs::perms::all);
  // The three runs above shared this directory, so one scan covers the failed compile and both
  // successful ones.
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".kora-"))
        << "temporary left behind";
  }
}

// The ENDs balance the 191 BEGINs, so nesting depth is what stops the parse, not a syntax error.
// The stop skips the summary line and the usage text, leaving one message after the banner.
TEST(CommandLine, StackOverflowStopsWithoutSummary) {
  ScratchDir dir;
  std::string script = "a : ";
  for (int i = 0; i < 191; ++i) script += "BEGIN ";
  script += "CursorUp";
  for (int i = 0; i < 191; ++i) script += " END";
  dir.Write("deep.KRS", script + ";");
  Outcome run = RunChild({.program = KORA_PROGRAM, .args = {"deep", "out"}, .dir = dir.path});
  EXPECT_EQ(kBannerText + "Parser Stack Overflow.\n", run.out);
  EXPECT_EQ(1, run.exit_code);
}

TEST(CompleteFileName, AddsTheDefaultExtensionOnlyWhenThereIsNone) {
  // A dot counts as an extension when it lies in the last part of the name, after any slash,
  // backslash or drive colon. In "dir.d/keys" the dot belongs to the directory, so .KRS is added;
  // in "out." and "x/.hidden" it is in the last part, so the name stays. The name ".." is an
  // exception and is extended.
  const std::pair<std::string, std::string> cases[] = {
      {"keys", "keys.KRS"},
      {"keys.txt", "keys.txt"},
      {"out.", "out."},
      {"dir.d/keys", "dir.d/keys.KRS"},
      {"a.b\\keys", "a.b\\keys.KRS"},
      {"c:keys", "c:keys.KRS"},
      {"a:.", "a:..KRS"},  // "." after a drive letter is no extension
      {"a:..", "a:...KRS"},
      {"a:b.c", "a:b.c"},
      {"1:.", "1:."},  // no drive: the dot ends the name as an extension
      {"..", "...KRS"},
      {"x/.hidden", "x/.hidden"},
  };
  for (const auto& [name, completed] : cases)
    EXPECT_EQ(completed, CompleteFileName(name, ".KRS")) << name;
}

TEST(SummaryLine, CountsErrorsAndSubtractsClockReadings) {
  struct Case {
    // Zero means no errors, a positive value counts errors, and a negative one counts fatal errors
    // by its magnitude: -3 prints "3 Fatal Errors".
    int result;
    int lines;
    ClockTime start, end;
    std::string line;
  };
  // Clock readings are hour, minute, second and hundredths. From 23:59:59.95 to 0:00:00.05 the
  // difference wraps at midnight to 0.10 sec, while equal readings give 0.00, not a full day.
  // Units that are zero are left out before the seconds: 1 hour and 2.50 seconds prints no
  // minutes.
  const Case cases[] = {
      {0, 57, {10, 0, 0, 0}, {10, 0, 0, 11}, "No errors, No warnings, 57 lines, 0.11 sec.\n"},
      {-1,
       11,
       {10, 0, 0, 50},
       {10, 1, 0, 55},
       "1 Fatal Error, No warnings, 11 lines, 1 min 0.05 sec.\n"},
      {1, 0, {23, 59, 59, 95}, {0, 0, 0, 5}, "1 Error, No warnings, 0 lines, 0.10 sec.\n"},
      {2, 3, {10, 0, 0, 0}, {11, 0, 2, 50}, "2 Errors, No warnings, 3 lines, 1 hr 2.50 sec.\n"},
      {-3, 1, {1, 2, 3, 4}, {1, 2, 3, 4}, "3 Fatal Errors, No warnings, 1 lines, 0.00 sec.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, SummaryLine(c.result, c.lines, c.start, c.end));
}

// The compile runs in-process too, any number of times.
TEST(RunKora, RunsInProcessAndReturnsTheExitCode) {
  ScratchDir dir;
  dir.Write("keys.KRS", kScript);
  // The paths include the scratch directory because an in-process run keeps the test's own working
  // directory.
  std::string script = (dir.path / "keys").string();
  std::string out = (dir.path / "out").string();
  for (int i = 0; i < 50; ++i) {
    // Each round starts with a fresh Compile, and from the second round on the output file already
    // exists and is replaced.
    Compile c;
    ASSERT_EQ(0, RunKora(c, {script, out}));
    ASSERT_NE(std::string::npos, c.diagnostics.console.find("No errors"));
  }
  // A new Compile has an empty console, so the whole text can be compared with banner plus usage.
  Compile c;
  EXPECT_EQ(1, RunKora(c, {}));
  EXPECT_EQ(kBannerText + kUsageText, c.diagnostics.console);
}

// In-process compiles that stop, fail or succeed leave no temporary beside
// the output and no signal handler behind them.
TEST(RunKora, LeavesNoTemporaryAndNoHandler) {
  ScratchDir dir;
  dir.Write("good.KRS", kScript);
  dir.Write("bad.KRS", "a : nosuch;\n");
  std::string deep = "a : ";
  for (int i = 0; i < 191; ++i) deep += "BEGIN ";
  dir.Write("deep.KRS", deep);
  // The good script must come first: it writes out.KRB, and the two failing runs then name the
  // same output. The size check after the loop shows that they did not truncate or remove it.
  for (const char* script : {"good", "bad", "deep"}) {
    Compile c;
    RunKora(c, {(dir.path / script).string(), (dir.path / "out").string()});
    // The word struct is needed because the function sigaction hides the type of the same name.
    struct sigaction action;
    // With a null new action the call changes nothing and just reads the current handler.
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(SIG_DFL, action.sa_handler) << script;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".kora-")) << script;
  }
  EXPECT_EQ(99u, dir.Read("out.KRB")
                     .value_or("")
                     .size());  // the good compile's file, left alone by the others
}

}  // namespace
}  // namespace kora
