// SPDX-License-Identifier: MIT
// Names and texts from a program's input that hold control bytes: each
// message is one line, and no control byte but the tab reaches the
// terminal; the bytes are shown as \ooo.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace badinput {
namespace {

namespace fs = std::filesystem;
using namespace kora_test;

// A line feed that would forge a line, the escape sequences that retitle
// a terminal and clear it, a C1 CSI in UTF-8 and as a lone byte, and a
// right-to-left override that would turn the rest around.
const std::string kRaw =
    "x\n\x1b]0;PWNED\x07\x1b[2J\u009b\x9b"
    "1m\u202eexe.";
const std::string kShown = "x\\012\\033]0;PWNED\\007\\033[2J\\302\\233\\2331m\\342\\200\\256exe.";
// The same without the line feed: a name that may be a path.
const std::string kEscapes =
    "x\x1b]0;PWNED\x07\x1b[2J\u009b\x9b"
    "1m\u202eexe.";
const std::string kEscapesShown = "x\\033]0;PWNED\\007\\033[2J\\302\\233\\2331m\\342\\200\\256exe.";

// Exactly one line feed per line and no other control byte but the tab.
bool OnlyWholeLines(const std::string& text) {
  for (char ch : text)
    if (((ch >= 0 && ch < 0x20) && ch != '\t' && ch != '\n') || ch == 0x7F) return false;
  return text.empty() || text.back() == '\n';
}

struct KitprepCase {
  std::string name;
  std::string install;  // the argument, below the scratch directory; {raw} stands for kRaw,
                        // {escapes} for kEscapes
  bool with_help_files;
  std::string out;
  std::string err;  // {dir} stands for the scratch directory, {shown} for kShown,
                    // {escapes} for kEscapesShown
};

void PrintTo(const KitprepCase& c, std::ostream* os) { *os << c.name; }

const std::string kConfigsDone = "Creating zlink.cfg... done.\nCreating zelvoc.cfg... done.\n";
const std::string kAborting = "kitprep aborting...\n";

const KitprepCase kKitprepCases[] = {
    {"HelpFileName", "kit", true, kConfigsDone + "Creating .INF files... done.\n",
     "bookmake.exe returned error processing {shown}.hlp\n" + kAborting},
    // A line break in the path is refused before anything is written.
    {"MissingInstallPath", "{raw}", false, "", "Path {dir}/{shown} holds a line break.\n"},
    {"InstallPathWithABreakWithoutHelpFiles", "kit{raw}", false, "",
     "Path {dir}/kit{shown} holds a line break.\n"},
    {"MissingInstallPathWithEscapes", "{escapes}", false, "",
     "Unable to change to {dir}/{escapes}: No such file or directory\n"},
    {"InstallPathWithoutHelpFiles", "kit{escapes}", false, kConfigsDone,
     "Unable to find any .hlp files in {dir}/kit{escapes}\n" + kAborting},
};

// In an argument (`raw`) or in a message.
std::string Fill(std::string text, const fs::path& dir, bool raw = false) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{dir}", dir.string()},
                                    {"{raw}", kRaw},
                                    {"{shown}", kShown},
                                    {"{escapes}", raw ? kEscapes : kEscapesShown}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), value);
  }
  return text;
}

class KitprepControlBytes : public testing::TestWithParam<KitprepCase> {};

TEST_P(KitprepControlBytes, OneLinePerMessage) {
  const KitprepCase& c = GetParam();
  ScratchDir scratch;
  for (const std::string& kit : {std::string("kit"), "kit" + kRaw, "kit" + kEscapes}) {
    fs::create_directories(scratch.path / kit / "bin");
    fs::copy_file(KITPREP_DEMO_KIT "/bin/bookmake.exe", scratch.path / kit / "bin/bookmake.exe");
  }
  // The demo converter refuses a help file whose first line is "fail".
  if (c.with_help_files) scratch.Write("kit/bin/" + kRaw + ".hlp", "fail\n");
  Outcome run = RunChild({.program = KITPREP_PROGRAM,
                          .args = {Fill("{dir}/" + c.install, scratch.path, true)},
                          .dir = scratch.path});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(c.out, run.out);
  EXPECT_EQ(Fill(c.err, scratch.path), run.err);
  EXPECT_TRUE(OnlyWholeLines(run.err)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Kitprep, KitprepControlBytes, testing::ValuesIn(kKitprepCases),
                         [](const testing::TestParamInfo<KitprepCase>& info) {
                           return info.param.name;
                         });

// The program's own name, as it was started, in the usage text.
TEST(KitprepControlBytes, ProgramNameInUsage) {
  ScratchDir scratch;
  const fs::path link = scratch.path / ("kit" + kRaw + "prep");
  fs::create_symlink(KITPREP_PROGRAM, link);
  Outcome run = RunChild({.program = link.string(), .dir = scratch.path});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(1, run.exit_code);
  const std::string shown = "kit" + kShown + "prep";
  EXPECT_EQ(
      shown + ": Usage:  " + shown + " HALVPATH\nHALVPATH: full path to QUILLKIT installation\n",
      run.err);
}

}  // namespace
}  // namespace badinput
