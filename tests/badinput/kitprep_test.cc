// SPDX-License-Identifier: MIT
// kitprep with directories it cannot read or search, and with directories and
// files that vanish while it runs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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
  std::string err;  // {kit} stands for the kit directory
  bool configs_written;
};

void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }

constexpr fs::perms kWriteAndSearch = fs::perms::owner_write | fs::perms::owner_exec |
                                      fs::perms::group_write | fs::perms::group_exec |
                                      fs::perms::others_write | fs::perms::others_exec;
constexpr fs::perms kReadAndWrite = fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write;

const DirCase kDirCases[] = {
    // The files can be made but the directory cannot be listed: no help file is found.
    {"BinUnreadable", fs::perms::all, kWriteAndSearch, "", kConfigsDone,
     "Unable to find any .hlp files in {kit}\n" + kAborting, true},
    {"BinNotSearchable", fs::perms::all, kReadAndWrite, "", "",
     "Unable to change to {kit}: Permission denied\n", false},
    {"KitNotSearchable", kReadAndWrite, fs::perms::all, "", "",
     "Unable to change to {kit}: Permission denied\n", false},
    // The converter removes the current directory: the next start finds no converter.
    {"BinVanishes", fs::perms::all, fs::perms::all, "#!/bin/sh\nrm -rf \"$PWD\"\n", kConverting,
     "spawn error: No such file or directory\n" + kAborting, false},
    // The first conversion removes the second help file.
    {"HelpFileVanishes", fs::perms::all, fs::perms::all,
     "#!/bin/sh\nrm -f b.hlp\n[ -f \"$1\" ] || exit 1\ncp \"$1\" \"${1%.hlp}.INF\"\n",
     kConverting + " done.\n", "bookmake.exe returned error processing b.hlp\n" + kAborting, true},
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
  Outcome run = RunChild({.program = KITPREP_PROGRAM,
                          .args = {kit.string()},
                          .dir = scratch.path,
                          .unprivileged = true});
  fs::permissions(kit, fs::perms::all);
  std::error_code ignored;
  fs::permissions(kit / "bin", fs::perms::all, ignored);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(c.out, run.out);
  std::string err = c.err;
  if (const std::size_t at = err.find("{kit}"); at != std::string::npos)
    err.replace(at, 5, kit.string());
  EXPECT_EQ(err, run.err);
  if (c.configs_written) {
    EXPECT_EQ(std::optional<std::string>("-L" + kit.string() + "\\LIB\r\n"),
              scratch.Read("kit/bin/zlink.cfg"));
  } else {
    EXPECT_FALSE(scratch.Read("kit/bin/zlink.cfg").has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Kitprep, KitDirectories, testing::ValuesIn(kDirCases),
                         [](const testing::TestParamInfo<DirCase>& info) {
                           return info.param.name;
                         });

// kitprep started in a hostile environment: closed descriptors, a reader that
// goes away, signals ignored by its parent, configuration files that are
// FIFOs, devices, links planted by another user or files it may not write.
constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 12345;  // "another user": owns the planted links

const std::string kLinker = "-L{kit}\\LIB\r\n";
const std::string kCompiler = "-L{kit}\\LIB\r\n-I{kit}\\INCLUDE\r\n";
const std::string kAllDone = kConverting + " done.\n";

struct Layout {
  fs::path kit;
  void Link(const std::string& target, const std::string& at, uid_t owner = 0) const {
    fs::create_symlink(target, kit / at);
    if (owner != 0) lchown((kit / at).c_str(), owner, owner);
  }
  void Fifo(const std::string& at) const { mkfifo((kit / at).c_str(), 0666); }
  void Mode(const std::string& at, mode_t mode, uid_t owner = 0) const {
    if (owner != 0) chown((kit / at).c_str(), owner, owner);
    chmod((kit / at).c_str(), mode);
  }
};

// What a path below the kit holds afterwards.
struct After {
  enum Kind { Bytes, Exists, Absent, Fifo, Symlink, CharDevice } kind;
  std::string path;  // below the kit directory, or absolute
  std::string bytes;
};

struct EnvCase {
  std::string name;
  std::function<void(const Layout&)> plant;  // after the demo kit is in place
  Launch launch;                             // program, args and dir are filled in
  std::string out;                           // {kit} stands for the kit directory
  std::string err;
  int exit_code;
  std::vector<After> after;
  std::string kit = "kit";
  bool as_root_only = false;   // plants files of other users
  bool relative_path = false;  // the kit named relative to the working directory
};

void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

const std::vector<After> kBothWritten = {{After::Bytes, "bin/zlink.cfg", kLinker},
                                         {After::Bytes, "bin/zelvoc.cfg", kCompiler},
                                         {After::Exists, "bin/editor.INF"}};

const EnvCase kEnvCases[] = {
    // Closed descriptors: no file gets number 1 or 2 and with it the messages.
    {"StandardOutputClosed", nullptr, {.output = Output::Closed}, "", "", 0, kBothWritten},
    {"AllThreeClosed",
     nullptr,
     {.input = Input::Closed, .output = Output::Closed, .stderr_closed = true},
     "",
     "",
     0,
     kBothWritten},
    {"StandardErrorClosedOnAFailure",
     [](const Layout& l) { l.Fifo("bin/zlink.cfg"); },
     {.stderr_closed = true},
     "",
     "",
     1,
     {{After::Fifo, "bin/zlink.cfg"}, {After::Absent, "bin/zelvoc.cfg"}}},
    // The reader goes away: the files are written all the same.
    {"ReaderGoneBeforeTheStart",
     nullptr,
     {.output = Output::ClosedReader},
     "",
     "",
     0,
     kBothWritten},
    {"ReaderTakesTenBytes",
     nullptr,
     {.output = Output::ReaderStops, .reader_takes = 10},
     "Creating z",
     "",
     0,
     kBothWritten},
    // Standard output at a file-size limit that the configuration files fit under.
    {"StandardOutputAtFileSizeLimit",
     [](const Layout& l) {
       fs::remove(l.kit / "bin/editor.hlp");
       std::ofstream(l.kit / "bin/linker.hlp") << "a\n";
     },
     {.output = Output::File, .file_size_limit = 30},
     "",
     "",
     0,
     {{After::Bytes, "bin/zlink.cfg", "-Lkit\\LIB\r\n"},
      {After::Bytes, "bin/zelvoc.cfg", "-Lkit\\LIB\r\n-Ikit\\INCLUDE\r\n"},
      {After::Bytes, "bin/linker.INF", "a\n"}},
     "kit",
     false,
     true},
    // Started with SIGCHLD ignored, the converter's exit code is still had.
    {"ChildSignalIgnored", nullptr, {.ignored_signals = {SIGCHLD}}, kAllDone, "", 0, kBothWritten},
    // The converter starts with the default actions this process ignores.
    {"ConverterGetsDefaultSignals",
     [](const Layout& l) {
       // The bits of SIGPIPE (13) and SIGXFSZ (25) in the mask of ignored signals.
       std::ofstream(l.kit / "bin/bookmake.exe")
           << "#!/bin/sh\nmask=$(sed -n 's/^SigIgn:\\t*//p' /proc/$$/status)\n"
              "echo $(( 0x$mask & 0x1001000 )) > ignored.txt\n";
       fs::remove(l.kit / "bin/linker.hlp");
     },
     {.ignored_signals = {SIGPIPE, SIGXFSZ}},
     kAllDone,
     "",
     0,
     {{After::Bytes, "bin/ignored.txt", "0\n"}}},
    // Both streams into one pipe show in the order of the run.
    {"MergedStreams",
     [](const Layout& l) { std::ofstream(l.kit / "bin/editor.hlp") << "fail\n"; },
     {.merged = true},
     kConverting +
         "bookmake.exe returned error processing editor.hlp\n done.\nkitprep aborting...\n",
     "",
     1,
     {{After::Absent, "bin/editor.INF"}, {After::Exists, "bin/linker.INF"}}},
    {"MergedStreamsNoHelpFile",
     [](const Layout& l) {
       fs::remove(l.kit / "bin/editor.hlp");
       fs::remove(l.kit / "bin/linker.hlp");
     },
     {.merged = true},
     kConfigsDone + "Unable to find any .hlp files in {kit}\nkitprep aborting...\n",
     "",
     1,
     {}},
    // A line break in the path would add a line to the files: refused,
    // nothing written.
    {"LineFeedInPath",
     nullptr,
     {},
     "",
     "Path {kitshown} holds a line break.\n",
     1,
     {{After::Absent, "bin/zlink.cfg"}, {After::Absent, "bin/zelvoc.cfg"}},
     "k\nit"},
    {"CarriageReturnInPath",
     nullptr,
     {},
     "",
     "Path {kitshown} holds a line break.\n",
     1,
     {{After::Absent, "bin/zlink.cfg"}, {After::Absent, "bin/zelvoc.cfg"}},
     "k\rit"},

    // Names that are no regular files: refused at once, nothing blocks.
    {"LinkerConfigIsAFifo",
     [](const Layout& l) { l.Fifo("bin/zlink.cfg"); },
     {},
     "",
     "Unable to create zlink.cfg\nkitprep aborting...\n",
     1,
     {{After::Fifo, "bin/zlink.cfg"}, {After::Absent, "bin/zelvoc.cfg"}}},
    {"CompilerConfigIsAFifo",
     [](const Layout& l) { l.Fifo("bin/zelvoc.cfg"); },
     {},
     "Creating zlink.cfg... done.\n",
     "Unable to create zelvoc.cfg\nkitprep aborting...\n",
     1,
     {{After::Bytes, "bin/zlink.cfg", kLinker}, {After::Fifo, "bin/zelvoc.cfg"}}},
    // A device like /dev/null, made in the kit so that a fault replaces no
    // device of the system.
    {"LinkerConfigIsADevice",
     [](const Layout& l) {
       mknod((l.kit / "null").c_str(), S_IFCHR | 0666, makedev(1, 3));
       l.Link("../null", "bin/zlink.cfg");
     },
     {},
     "",
     "Unable to create zlink.cfg\nkitprep aborting...\n",
     1,
     {{After::Symlink, "bin/zlink.cfg"}, {After::CharDevice, "null"}},
     "kit",
     true},

    // Links: followed where the rule allows, refused where planted.
    {"OwnLinkFollowed",
     [](const Layout& l) { l.Link("../real.cfg", "bin/zlink.cfg"); },
     {},
     kAllDone,
     "",
     0,
     {{After::Symlink, "bin/zlink.cfg"}, {After::Bytes, "real.cfg", kLinker}}},
    {"PlantedLinkAsRoot",
     [](const Layout& l) {
       std::ofstream(l.kit / "secret") << "secret";
       l.Mode("bin", 01777);
       l.Link("../secret", "bin/zlink.cfg", kOther);
     },
     {},
     "",
     "Unable to create zlink.cfg\nkitprep aborting...\n",
     1,
     {{After::Bytes, "secret", "secret"}, {After::Symlink, "bin/zlink.cfg"}},
     "kit",
     true},
    {"PlantedLinkAsNobody",
     [](const Layout& l) {
       std::ofstream(l.kit / "mine") << "mine";
       l.Mode("mine", 0644, kNobody);
       l.Mode("bin", 01777);
       l.Link("../mine", "bin/zlink.cfg", kOther);
     },
     {.unprivileged = true},
     "",
     "Unable to create zlink.cfg\nkitprep aborting...\n",
     1,
     {{After::Bytes, "mine", "mine"}},
     "kit",
     true},
    // A file another user planted in a sticky bin, also under another case.
    {"PlantedFileAsRoot",
     [](const Layout& l) {
       l.Mode("bin", 01777);
       std::ofstream(l.kit / "bin/ZLINK.CFG") << "theirs";
       l.Mode("bin/ZLINK.CFG", 0666, kOther);
     },
     {},
     "",
     "Unable to create zlink.cfg\nkitprep aborting...\n",
     1,
     {{After::Bytes, "bin/ZLINK.CFG", "theirs"}, {After::Absent, "bin/zelvoc.cfg"}},
     "kit",
     true},

    // Permissions.
    {"ReadOnlyConfig",
     [](const Layout& l) {
       l.Mode("bin", 0755, kNobody);
       std::ofstream(l.kit / "bin/zlink.cfg") << "old";
       l.Mode("bin/zlink.cfg", 0444, kNobody);
     },
     {.unprivileged = true},
     "",
     "Unable to create zlink.cfg\nkitprep aborting...\n",
     1,
     {{After::Bytes, "bin/zlink.cfg", "old"}},
     "kit",
     true},
    // The directory takes no new file, but the files may be written: in place.
    {"ReadOnlyBinWritableConfigs",
     [](const Layout& l) {
       fs::remove(l.kit / "bin/editor.hlp");
       fs::remove(l.kit / "bin/linker.hlp");
       std::ofstream(l.kit / "bin/zlink.cfg") << std::string(100, 'x');
       std::ofstream(l.kit / "bin/zelvoc.cfg") << "old";
       l.Mode("bin/zlink.cfg", 0666);
       l.Mode("bin/zelvoc.cfg", 0666);
       l.Mode("bin", 0555);
     },
     {.unprivileged = true},
     kConfigsDone,
     "Unable to find any .hlp files in {kit}\nkitprep aborting...\n",
     1,
     {{After::Bytes, "bin/zlink.cfg", kLinker}, {After::Bytes, "bin/zelvoc.cfg", kCompiler}},
     "kit",
     true},
};

std::string Expanded(std::string text, const fs::path& kit) {
  // The path as messages show it, its line breaks as \ooo.
  std::string shown;
  for (char c : kit.string())
    shown += c == '\n' ? "\\012" : c == '\r' ? "\\015" : std::string(1, c);
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"{kitshown}", shown}, {"{kit}", kit.string()}}) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

class KitEnvironments : public testing::TestWithParam<EnvCase> {};

TEST_P(KitEnvironments, ExactOutcome) {
  const EnvCase& c = GetParam();
  if (c.as_root_only && geteuid() != 0) GTEST_SKIP() << "plants files of other users: run as root";
  if (c.launch.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << NoUnprivilegedRun();
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  const fs::path kit = scratch.path / c.kit;
  fs::copy(KITPREP_DEMO_KIT, kit, fs::copy_options::recursive);
  if (c.plant) c.plant(Layout{kit});
  Launch launch = c.launch;
  launch.program = KITPREP_PROGRAM;
  launch.args = {c.relative_path ? c.kit : kit.string()};
  launch.dir = scratch.path;
  launch.timeout_seconds = 10;
  if (launch.output == Output::File) launch.output_file = scratch.path / "progress.txt";
  Outcome run = RunChild(launch);
  chmod((kit / "bin").c_str(), 0755);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ(Expanded(c.out, kit), run.out);
  EXPECT_EQ(Expanded(c.err, kit), run.err);
  if (launch.output == Output::File) {
    EXPECT_EQ(std::optional<std::string>(kAllDone.substr(0, *launch.file_size_limit)),
              scratch.Read("progress.txt"));
  }
  for (const After& a : c.after) {
    const fs::path at = a.path.starts_with("/") ? fs::path(a.path) : kit / a.path;
    const fs::file_status st = fs::symlink_status(at);
    switch (a.kind) {
      case After::Bytes: {
        std::ifstream in(at, std::ios::binary);
        EXPECT_EQ(Expanded(a.bytes, kit), std::string(std::istreambuf_iterator<char>(in), {}))
            << a.path;
        break;
      }
      case After::Exists:
        EXPECT_TRUE(fs::is_regular_file(st)) << a.path;
        break;
      case After::Absent:
        EXPECT_FALSE(fs::exists(st)) << a.path;
        break;
      case After::Fifo:
        EXPECT_TRUE(fs::is_fifo(st)) << a.path;
        break;
      case After::Symlink:
        EXPECT_TRUE(fs::is_symlink(st)) << a.path;
        break;
      case After::CharDevice:
        EXPECT_TRUE(fs::is_character_file(st)) << a.path;
        break;
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(kit)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kitprep-"))
        << "temporary left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Kitprep, KitEnvironments, testing::ValuesIn(kEnvCases),
                         [](const testing::TestParamInfo<EnvCase>& info) {
                           return info.param.name;
                         });

// A standard output that blocks holds up the message only: each
// configuration file is in place, complete, before its "Creating" line, and
// no temporary waits beside it.
TEST(KitprepBlockedOutput, FileInPlaceBeforeItsLine) {
  ScratchDir scratch;
  const fs::path kit = scratch.path / "kit";
  fs::copy(KITPREP_DEMO_KIT, kit, fs::copy_options::recursive);
  int out[2];
  ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
  // Filled to the brim and never read.
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(out[1], block.data(), block.size()) > 0) {
  }
  fcntl(out[1], F_SETFL, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string program = KITPREP_PROGRAM, path = kit.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ));
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  const std::string expected = "-L" + path + "\\LIB\r\n";
  std::optional<std::string> linker;
  for (int wait = 0; wait < 500 && linker != expected; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(kit / "bin/zlink.cfg", std::ios::binary);
    if (in) linker = std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // blocked by now
  int status = 0;
  EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << "kitprep did not block";
  EXPECT_EQ(std::optional<std::string>(expected), linker);
  EXPECT_FALSE(fs::exists(kit / "bin/zelvoc.cfg"));
  for (const auto& entry : fs::directory_iterator(kit / "bin"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kitprep-")) << entry.path();
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  close(out[0]);
}

}  // namespace
}  // namespace badinput
