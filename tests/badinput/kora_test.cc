// SPDX-License-Identifier: MIT
// kora on the worst scripts that fit its 65520-byte limit, and with output
// files that cannot be written: each case gives its exact messages, exit
// code and configuration file.
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/kora_texts.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace badinput {
namespace {

using namespace kora_test;

constexpr std::size_t kLimit = 65520;
const std::string& kBanner = kBannerText;
const std::string& kUsage = kUsageText;

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Blanks up to the limit: they add no line and no token.
std::string Filled(std::string script) {
  if (script.size() < kLimit) script.append(kLimit - script.size(), ' ');
  return script;
}

std::string Error(int line, const std::string& message) {
  return "Error T.KRS " + std::to_string(line) + ": " + message + "\n";
}

std::string Nested(int depth) {
  return "a : " + Repeat("BEGIN ", depth) + "CursorUp" + Repeat(" END", depth) + ";\n";
}

// Prefix keys enough for every sub-table and one more.
std::vector<std::string> PrefixKeys() {
  std::vector<std::string> keys;
  for (const char* modifier : {"CTRL-", "ALT-"})
    for (char letter = 'a'; letter <= 'z'; ++letter)
      keys.push_back(modifier + std::string(1, letter));
  for (const char* modifier : {"CTRL-", "ALT-", "SHIFT-", ""})
    for (int n = 1; n <= 12; ++n) keys.push_back(modifier + std::string("F") + std::to_string(n));
  return keys;
}

std::string PrefixScript(std::size_t prefixes, const std::string& seconds) {
  std::string script;
  const std::vector<std::string> keys = PrefixKeys();
  for (std::size_t p = 0; p < prefixes; ++p)
    for (char second : seconds) script += keys.at(p) + " + " + second + " : UnDo;\n";
  return script;
}

// Each macro runs the one before twice, so the code doubles with each.
std::string DoublingMacros(int count) {
  std::string script = "MACRO m0 InsertText(\"" + std::string(200, 'x') + "\") END;\n";
  for (int i = 1; i < count; ++i)
    script += "MACRO m" + std::to_string(i) + " m" + std::to_string(i - 1) + "; m" +
              std::to_string(i - 1) + " END;\n";
  return script + "a : m" + std::to_string(count - 1) + ";\n";
}

// What is left in place of the configuration file. A compile that stops
// leaves none (no empty file either).
enum class Left { Nothing, Old, File };

struct ScriptCase {
  std::string name;
  std::function<std::string()> script;
  std::function<std::string()> out;  // after the banner, times as "T sec."
  int exit_code;
  Left left;
  std::string old;  // the file's content before the run, for Left::Old
  std::function<std::string()>
      dump;  // for Left::File: the bindings as krbdump prints them, in any order
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

const std::string kLongStringHead = "a : InsertText(\"";

const ScriptCase kScriptCases[] = {
    {"EveryTokenAnError", [] { return Repeat("# ", kLimit / 2); },
     [] {
       return Repeat(Error(1, "Unexpected token '#'."), kLimit / 2) +
              "32760 Errors, No warnings, 0 lines, T sec.\n";
     },
     1, Left::Nothing},
    {"EveryLineAnError", [] { return Repeat("#\n", kLimit / 2); },
     [] {
       std::string out;
       for (int line = 1; line <= 32760; ++line) out += Error(line, "Unexpected token '#'.");
       return out + "32760 Errors, No warnings, 32760 lines, T sec.\n";
     },
     1, Left::Nothing},
    // One token of invalid bytes: its message is cut to the line's 159
    // characters, and each of the bytes kept is then printed as \001.
    {"ControlByteRun", [] { return std::string(kLimit, '\x01'); },
     [] {
       return Error(1, "Unexpected token '" + Repeat("\\001", 159 - 18)) +
              "1 Error, No warnings, 0 lines, T sec.\n";
     },
     1, Left::Nothing},
    {"HighByteRun",
     [] {
       std::string run;
       while (run.size() < kLimit) run += static_cast<char>(128 + run.size() % 128);
       return run;
     },
     [] {
       std::string cut;
       // The message is cut first; then bytes 0x80 to 0x9F, no UTF-8, are shown as \ooo.
       for (std::size_t i = 0; i < 159 - 18; ++i) {
         const std::size_t byte = 128 + i % 128;
         if (byte <= 0x9F) {
           cut += "\\" + std::to_string(byte >> 6) + std::to_string(byte >> 3 & 7) +
                  std::to_string(byte & 7);
         } else {
           cut += static_cast<char>(byte);
         }
       }
       return Error(1, "Unexpected token '" + cut) + "1 Error, No warnings, 0 lines, T sec.\n";
     },
     1, Left::Nothing},
    {"LongString",
     [] {
       return kLongStringHead + std::string(kLimit - kLongStringHead.size() - 3, 'x') + "\");";
     },
     [] {
       return Error(1, "Configuration file too large.") + "1 Error, No warnings, 0 lines, T sec.\n";
     },
     1, Left::Nothing},
    {"LongStringUnterminated",
     [] { return kLongStringHead + std::string(kLimit - kLongStringHead.size(), 'x'); },
     [] {
       return Error(1, "Unterminated string literal.") + Error(1, "Unexpected end of file.") +
              "2 Fatal Errors, No warnings, 0 lines, T sec.\n";
     },
     1, Left::Nothing},
    {"LongNumber", [] { return Filled("a : InsertText(" + std::string(kLimit - 30, '9') + ");"); },
     [] { return std::string("No errors, No warnings, 0 lines, T sec.\n"); }, 0, Left::File, "",
     [] { return std::string("/* T.KRB: 1 table, 1 binding */\na : InsertText(65535);\n"); }},
    {"LongKeyName", [] { return Filled(std::string(kLimit - 20, 'a') + " : CursorUp;"); },
     [] { return Error(1, "Invalid key.") + "1 Error, No warnings, 0 lines, T sec.\n"; }, 1,
     Left::Nothing},
    {"CommentToTheEnd", [] { return Filled("/*" + std::string(100, 'x')); },
     [] { return Error(1, "Unexpected end of file.") + "1 Error, No warnings, 0 lines, T sec.\n"; },
     1, Left::Nothing},
    {"DeepestNesting", [] { return Filled(Nested(190)); },
     [] { return std::string("No errors, No warnings, 1 lines, T sec.\n"); }, 0, Left::File, "",
     [] { return std::string("/* T.KRB: 1 table, 1 binding */\na : CursorUp;\n"); }},
    {"NestingOneTooDeep", [] { return Filled(Nested(191)); },
     [] { return std::string("Parser Stack Overflow.\n"); }, 1, Left::Nothing},
    {"NestingToTheLimit", [] { return Filled("a : " + Repeat("BEGIN ", (kLimit - 4) / 6)); },
     [] { return std::string("Parser Stack Overflow.\n"); }, 1, Left::Old, "old"},
    {"EverySubTable", [] { return Filled(PrefixScript(99, "abcdefghij")); },
     [] { return std::string("No errors, No warnings, 990 lines, T sec.\n"); }, 0, Left::File, "",
     [] { return "/* T.KRB: 100 tables, 990 bindings */\n" + PrefixScript(99, "abcdefghij"); }},
    // The hundredth prefix gets no table; its key is then bound by the
    // assignment's end, and the next assignment redefines it.
    {"OneSubTableTooMany", [] { return Filled(PrefixScript(100, "ab")); },
     [] {
       return Error(199, "Too many key tables.") + Error(200, "Redefinition of key.") +
              "2 Errors, No warnings, 200 lines, T sec.\n";
     },
     1, Left::Old, "old"},
    {"LongKeySequence",
     [] { return Filled("a" + Repeat(" + a", (kLimit - 20) / 4) + " : CursorUp;"); },
     [] { return Error(1, "Too many key tables.") + "1 Error, No warnings, 0 lines, T sec.\n"; }, 1,
     Left::Nothing},
    {"MacrosPast64K", [] { return Filled(DoublingMacros(40)); },
     [] { return Error(10, "Out of memory!"); }, 1, Left::Nothing},
    {"MacrosPast64KKeepOldFile", [] { return Filled(DoublingMacros(40)); },
     [] { return Error(10, "Out of memory!"); }, 1, Left::Old, "old"},
    {"LongMacroName",
     [] { return Filled("MACRO " + std::string(kLimit - 40, 'm') + " NullCmd END;"); },
     [] { return Error(1, "Out of memory!"); }, 1, Left::Nothing},
    {"ThousandsOfMacros",
     [] {
       std::string script;
       for (int i = 0; i < 2500; ++i)
         script += "MACRO m" + std::to_string(10000 + i) + " NullCmd END;\n";
       return Filled(script);
     },
     [] { return std::string("No errors, No warnings, 2500 lines, T sec.\n"); }, 0, Left::File, "",
     [] { return std::string("/* T.KRB: 1 table, 0 bindings */\n"); }},
};

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class WorstScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(WorstScripts, ExactOutcome) {
  const ScriptCase& c = GetParam();
  ScratchDir scratch;
  const std::string script = c.script();
  ASSERT_EQ(kLimit, script.size());
  scratch.Write("T.KRS", script);
  if (c.left == Left::Old) scratch.Write("T.KRB", c.old);
  Outcome run = RunChild({.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ(kBanner + c.out(), MaskTime(run.out));
  EXPECT_EQ("", run.err);
  const std::optional<std::string> file = scratch.Read("T.KRB");
  switch (c.left) {
    case Left::Nothing:
      EXPECT_FALSE(file.has_value());
      break;
    case Left::Old:
      EXPECT_EQ(std::optional<std::string>(c.old), file);
      break;
    case Left::File: {
      ASSERT_TRUE(file.has_value());
      Outcome dump = RunChild({.program = KRBDUMP_PROGRAM, .args = {"T.KRB"}, .dir = scratch.path});
      EXPECT_EQ(0, dump.exit_code) << dump.out << dump.err;
      EXPECT_EQ(SortedLines(c.dump()), SortedLines(dump.out));
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kora, WorstScripts, testing::ValuesIn(kScriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) {
                           return info.param.name;
                         });

// Under address-space limits from too small to start up to enough, every
// run that reaches the compiler ends in one of its own ways: the script
// buffer refused (4, its message), memory exhausted during the compile (1,
// "Out of memory!", no summary) or compiled (0, the file written). The old
// file stays unless the compile ended well; no run ends by a signal.
TEST(Kora, EveryAddressSpaceLimitEndsCleanly) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  ScratchDir scratch;
  std::string script;
  for (int i = 0; i < 2000; ++i) script += "MACRO m" + std::to_string(10000 + i) + " NullCmd END;\n";
  for (char key = 'a'; key <= 'z'; ++key) script += "CTRL-k + " + std::string(1, key) + " : m10000;\n";
  scratch.Write("T.KRS", script);
  auto run_with = [&](rlim_t limit) {
    scratch.Write("T.KRB", "old");
    return RunChild(
        {.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path, .memory_limit = limit});
  };
  // Too little even for the loader: the program never ran.
  auto ran = [](const Outcome& run) {
    return !run.setup_failed && run.exit_code != 127 && !run.out.empty();
  };
  // The first limit it starts under, in coarse steps; from just below it,
  // fine steps up to the first limit that is enough.
  constexpr rlim_t kCoarse = 256u << 10, kFine = 8u << 10;
  rlim_t first = 1u << 20;
  while (first <= (64u << 20) && !ran(run_with(first))) first += kCoarse;
  int started = 0, compiled = 0, out_of_memory = 0, no_buffer = 0;
  for (rlim_t limit = first - kCoarse; limit <= first + (64u << 20) && compiled == 0;
       limit += kFine) {
    Outcome run = run_with(limit);
    ASSERT_FALSE(run.hung) << limit;
    if (!ran(run)) continue;
    ++started;
    EXPECT_EQ(0, run.signal) << limit << ": " << run.out << run.err;
    const std::string out = MaskTime(run.out);
    if (run.exit_code == 0) {
      ++compiled;
      EXPECT_EQ(kBanner + "No errors, No warnings, 2026 lines, T sec.\n", out) << limit;
      EXPECT_NE(std::optional<std::string>("old"), scratch.Read("T.KRB")) << limit;
      continue;
    }
    if (run.exit_code == 1) {
      ++out_of_memory;
      EXPECT_NE(std::string::npos, out.find(": Out of memory!\n")) << limit << ": " << out;
      EXPECT_EQ(std::string::npos, out.find("No errors")) << limit << ": " << out;
    } else {
      ++no_buffer;
      EXPECT_EQ(4, run.exit_code) << limit << ": " << out << run.err;
      EXPECT_EQ(kBanner + "Cannot allocate memory for file.\n", out) << limit;
    }
    EXPECT_EQ(std::optional<std::string>("old"), scratch.Read("T.KRB")) << limit;
  }
  EXPECT_EQ(1, compiled);
  EXPECT_GT(out_of_memory, 0);
  RecordProperty("runs", started);
  RecordProperty("out_of_memory", out_of_memory);
  RecordProperty("no_script_buffer", no_buffer);
}

// The configuration file cannot be written as asked.
const std::string kScript = "CTRL-a : CursorUp;\n";
const std::string kWritten = "No errors, No warnings, 1 lines, T sec.\n";
const std::string kCantWrite =
    Error(2, "Can't write file T.KRB.") + "1 Error, No warnings, 1 lines, T sec.\n";
constexpr std::size_t kFileSize = 99;  // the file kScript gives

enum class Before { Nothing, OldFile, Directory };

struct OutputCase {
  std::string name;
  Before before;
  std::optional<rlim_t> file_size_limit;
  bool read_only_dir = false;
  std::string out;
  int exit_code;
  Left left;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

const OutputCase kOutputCases[] = {
    {"DirectoryInPlace", Before::Directory, std::nullopt, false,
     "Can't create new file T.KRB.\n" + kUsage, 2, Left::Nothing},
    {"ReadOnlyDirectory", Before::Nothing, std::nullopt, true,
     "Can't create new file T.KRB.\n" + kUsage, 2, Left::Nothing},
    // The directory takes no temporary, but the file may be written: in place.
    {"ReadOnlyDirectoryOldFile", Before::OldFile, std::nullopt, true, kWritten, 0, Left::File},
    // A full disk: the file-size limit stops the write one byte short.
    {"DiskFullNewFile", Before::Nothing, kFileSize - 1, false, kCantWrite, 1, Left::Nothing},
    {"DiskFullOldFile", Before::OldFile, kFileSize - 1, false, kCantWrite, 1, Left::Old},
    {"DiskFullAtFirstByte", Before::OldFile, 1, false, kCantWrite, 1, Left::Old},
    {"DiskJustLargeEnough", Before::OldFile, kFileSize, false, kWritten, 0, Left::File},
    // In place too, a write that cannot be completed leaves the old file.
    {"InPlaceAtTheLimit", Before::OldFile, kFileSize - 1, true, kCantWrite, 1, Left::Old},
    {"InPlaceAtFirstByte", Before::OldFile, 1, true, kCantWrite, 1, Left::Old},
    {"InPlaceJustLargeEnough", Before::OldFile, kFileSize, true, kWritten, 0, Left::File},
};

class OutputFaults : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputFaults, ExactOutcome) {
  const OutputCase& c = GetParam();
  if (c.read_only_dir && !CanRunUnprivileged()) GTEST_SKIP() << NoUnprivilegedRun();
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  scratch.Write("T.KRS", kScript);
  if (c.before == Before::OldFile) scratch.Write("T.KRB", "old");
  if (c.before == Before::Directory) std::filesystem::create_directory(scratch.path / "T.KRB");
  if (c.before == Before::OldFile && c.read_only_dir)
    std::filesystem::permissions(scratch.path / "T.KRB", std::filesystem::perms::all);
  if (c.read_only_dir)
    std::filesystem::permissions(scratch.path,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  Outcome run = RunChild({.program = KORA_PROGRAM,
                          .args = {"T", "T"},
                          .dir = scratch.path,
                          .file_size_limit = c.file_size_limit,
                          .unprivileged = c.read_only_dir});
  std::filesystem::permissions(scratch.path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ(kBanner + c.out, MaskTime(run.out));
  // Nothing but the script and what was there before.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  const bool kept = c.before != Before::Nothing || c.left == Left::File;
  const std::vector<std::string> expected =
      kept ? std::vector<std::string>{"T.KRB", "T.KRS"} : std::vector<std::string>{"T.KRS"};
  EXPECT_EQ(expected, names);
  if (c.before == Before::Directory) {
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path / "T.KRB"));
  }
  if (c.left == Left::Old) {
    EXPECT_EQ(std::optional<std::string>("old"), scratch.Read("T.KRB"));
  }
  if (c.left == Left::File) {
    EXPECT_EQ(kFileSize, scratch.Read("T.KRB").value_or("").size());
  }
}

INSTANTIATE_TEST_SUITE_P(Kora, OutputFaults, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                           return info.param.name;
                         });

// A message's argument is never a template: after a failed write, an
// output name holding "%s" (or other "%" forms) is printed as it is.
TEST(OutputNames, PercentSignsArePrintedAsWritten) {
  for (const std::string name : {"o%sx", "%s%s", "%d%n%%"}) {
    ScratchDir scratch;
    scratch.Write("T.KRS", kScript);
    Outcome run = RunChild({.program = KORA_PROGRAM,
                            .args = {"T", name},
                            .dir = scratch.path,
                            .file_size_limit = kFileSize - 1});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(1, run.exit_code) << name;
    EXPECT_EQ(kBanner + Error(2, "Can't write file " + name + ".KRB.") +
                  "1 Error, No warnings, 1 lines, T sec.\n",
              MaskTime(run.out))
        << name;
  }
}

// A script that cannot be read.
TEST(ScriptFaults, UnreadableScriptIsNotFound) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << NoUnprivilegedRun();
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  scratch.Write("T.KRS", kScript);
  std::filesystem::permissions(scratch.path / "T.KRS", std::filesystem::perms::none);
  Outcome run = RunChild(
      {.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path, .unprivileged = true});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_EQ(kBanner + "File T.KRS not found.\n" + kUsage, run.out);
  EXPECT_FALSE(scratch.Read("T.KRB").has_value());
}

// Awkward file names are printed as they are on disk, so an editor that
// reads the messages opens the right file: blanks, non-ASCII bytes, a
// leading dash and lower case all stay as written.
struct NameCase {
  std::string script;  // the script's name on disk, "" for none
  std::vector<std::string> args;
  std::string out;
  int exit_code;
};

const NameCase kNameCases[] = {
    {"my keys.krs",
     {"my keys", "my out"},
     "Error my keys.krs 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1},
    {"t\xc3\xa4st \xe9.krs",
     {"t\xc3\xa4st \xe9", "o"},
     "Error t\xc3\xa4st \xe9.krs 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1},
    {"-keys.krs",
     {"-keys", "-out"},
     "Error -keys.krs 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1},
    // No extension: the default one is appended as spelled.
    {"", {"my keys", "o"}, "File my keys.KRS not found.\n" + kUsage, 2},
    {"-keys.KRS",
     {"-KEYS", "o"},
     "Error -keys.KRS 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1},
    {"a b.krs", {"a b.krs", "no dir/o"}, "Can't create new file no dir/o.KRB.\n" + kUsage, 2},
};

TEST(ScriptNames, PrintedAsOnDisk) {
  for (const NameCase& c : kNameCases) {
    ScratchDir scratch;
    if (!c.script.empty()) scratch.Write(c.script, "a : CursorUp\n");
    Outcome run = RunChild({.program = KORA_PROGRAM, .args = c.args, .dir = scratch.path});
    EXPECT_EQ(c.exit_code, run.exit_code) << c.args[0];
    EXPECT_EQ(kBanner + c.out, MaskTime(run.out)) << c.args[0];
  }
}

// The configuration file's name in the refusal of an output that is no
// regular file keeps its case too: the entry found, not the name written.
TEST(ScriptNames, UnwritableOutputPrintedAsOnDisk) {
  ScratchDir scratch;
  scratch.Write("keys.krs", kScript);
  std::filesystem::create_directory(scratch.path / "my out.krb");
  Outcome run =
      RunChild({.program = KORA_PROGRAM, .args = {"keys.krs", "My Out.KRB"}, .dir = scratch.path});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_EQ(kBanner + "Can't create new file my out.krb.\n" + kUsage, MaskTime(run.out));
}

// Control bytes in what the compiler echoes (a token, a string, a file
// name) are printed as \ooo: no escape sequence reaches the terminal, and a
// line feed in a name cannot forge a line of its own. Each report is one
// line.
struct ControlByteCase {
  std::string name;
  std::string script_name;  // on disk, "" for none
  std::string script;
  std::vector<std::string> args;
  std::string out;  // after the banner, times as "T sec."
  int exit_code;
};

void PrintTo(const ControlByteCase& c, std::ostream* os) { *os << c.name; }

const std::string kForged = "x\nError FORGED 1";
const ControlByteCase kControlByteCases[] = {
    {"EscapesInAString",
     "T.KRS",
     "\"\x1b]0;PWNED\x07\x1b[2J\"\n",
     {"T", "T"},
     Error(1, "Unexpected '\"\\033]0;PWNED\\007\\033[2J\"'.") +
         "1 Error, No warnings, 1 lines, T sec.\n",
     1},
    {"BytesOfAToken",
     "T.KRS",
     "a : CursorUp;\n\x01\x1f\x7f b;\n",
     {"T", "T"},
     Error(2, "Unexpected token '\\001\\037\\177'.") + Error(2, "Unexpected ';'.") +
         Error(3, "Unexpected end of file.") + "3 Fatal Errors, No warnings, 2 lines, T sec.\n",
     1},
    // A tab is shown as it is.
    {"TabInAString",
     "T.KRS",
     "'a\tb'\n",
     {"T", "T"},
     Error(1, "Unexpected ''a\tb''.") + "1 Error, No warnings, 1 lines, T sec.\n",
     1},
    {"LineFeedInTheScriptName",
     kForged + ".KRS",
     "a : CursorUp\n",
     {kForged, "o"},
     "Error x\\012Error FORGED 1.KRS 2: Expected ';'.\n1 Error, No warnings, 1 lines, T sec.\n",
     1},
    {"MissingScript",
     "",
     "",
     {kForged, "o"},
     "File x\\012Error FORGED 1.KRS not found.\n" + kUsage,
     2},
    {"UncreatableOutput",
     "T.KRS",
     "a : CursorUp;\n",
     {"T", "no\x1b[2J/o"},
     "Can't create new file no\\033[2J/o.KRB.\n" + kUsage,
     2},
};

class ControlBytes : public testing::TestWithParam<ControlByteCase> {};

TEST_P(ControlBytes, OneLinePerReport) {
  const ControlByteCase& c = GetParam();
  ScratchDir scratch;
  if (!c.script_name.empty()) scratch.Write(c.script_name, c.script);
  Outcome run = RunChild({.program = KORA_PROGRAM, .args = c.args, .dir = scratch.path});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ(kBanner + c.out, MaskTime(run.out));
  for (char ch : run.out)
    EXPECT_FALSE(((ch >= 0 && ch < 0x20) && ch != '\t' && ch != '\n') || ch == 0x7f) << int{ch};
}

INSTANTIATE_TEST_SUITE_P(Kora, ControlBytes, testing::ValuesIn(kControlByteCases),
                         [](const testing::TestParamInfo<ControlByteCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace badinput
