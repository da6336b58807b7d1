// kitprep with directories it cannot read or search, and with directories and
// files that vanish while it runs.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace badinput {
namespace {

using namespace kora_test;

namespace fs = std::filesystem;

const std::string kConfigsDone = "Creating zlink.cfg... done.\nCreating zelvoc.cfg... done.\n";
const std::string kConverting = kConfigsDone + "Creating .INF files...";
const std::string kAborting = "kitprep aborting...\n";

struct DirCase {
  std::string name;
  fs::perms kit_mode = fs::perms::all;
  fs::perms bin_mode = fs::perms::all;
  std::string converter;  // a shell script; empty: the demo kit's converter
  std::string out;
  std::string err;        // {kit} stands for the kit directory
  bool configs_written;
};

void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }

constexpr fs::perms kWriteAndSearch = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                      fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;
constexpr fs::perms kReadAndWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;

const DirCase kDirCases[] = {
    // The files can be made but the directory cannot be listed: no help file is found.
    {"BinUnreadable", fs::perms::all, kWriteAndSearch, "", kConfigsDone,
     "Unable to find any .hlp files in {kit}\n" + kAborting, true},
    {"BinNotSearchable", fs::perms::all, kReadAndWrite, "", "", "Unable to change to {kit}: Permission denied\n", false},
    {"KitNotSearchable", kReadAndWrite, fs::perms::all, "", "", "Unable to change to {kit}: Permission denied\n", false},
    // The converter removes the current directory: the next start finds no converter.
    {"BinVanishes", fs::perms::all, fs::perms::all, "#!/bin/sh\nrm -rf \"$PWD\"\n", kConverting,
     "spawn error: No such file or directory\n" + kAborting, false},
    // The first conversion removes the second help file.
    {"HelpFileVanishes", fs::perms::all, fs::perms::all,
     "#!/bin/sh\nrm -f b.hlp\n[ -f \"$1\" ] || exit 1\ncp \"$1\" \"${1%.hlp}.INF\"\n", kConverting + " done.\n",
     "bookmake.exe returned error processing b.hlp\n" + kAborting, true},
};

class KitDirectories : public testing::TestWithParam<DirCase> {};

TEST_P(KitDirectories, ExactOutcome) {
  const DirCase& c = GetParam();
  if (!CanRunUnprivileged()) GTEST_SKIP() << NoUnprivilegedRun();
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  const fs::path kit = scratch.path / "kit";
  fs::create_directories(kit / "bin");
  if (c.converter.empty()) {
    fs::copy_file(KITPREP_DEMO_KIT "/bin/bookmake.exe", kit / "bin/bookmake.exe");
  } else {
    scratch.Write("kit/bin/bookmake.exe", c.converter);
    fs::permissions(kit / "bin/bookmake.exe", fs::perms::all);
  }
  scratch.Write("kit/bin/a.hlp", "a\n");
  scratch.Write("kit/bin/b.hlp", "b\n");
  fs::permissions(kit / "bin", c.bin_mode);
  fs::permissions(kit, c.kit_mode);
  Outcome run = RunChild({.program = KITPREP_PROGRAM, .args = {kit.string()}, .dir = scratch.path,
                          .unprivileged = true});
  fs::permissions(kit, fs::perms::all);
  std::error_code ignored;
  fs::permissions(kit / "bin", fs::perms::all, ignored);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(c.out, run.out);
  std::string err = c.err;
  if (const std::size_t at = err.find("{kit}"); at != std::string::npos) err.replace(at, 5, kit.string());
  EXPECT_EQ(err, run.err);
  if (c.configs_written) {
    EXPECT_EQ(std::optional<std::string>("-L" + kit.string() + "\\LIB\r\n"), scratch.Read("kit/bin/zlink.cfg"));
  } else {
    EXPECT_FALSE(scratch.Read("kit/bin/zlink.cfg").has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Kitprep, KitDirectories, testing::ValuesIn(kDirCases),
                         [](const testing::TestParamInfo<DirCase>& info) { return info.param.name; });

}  // namespace
}  // namespace badinput
