// SPDX-License-Identifier: MIT
// kitprep run against kit layouts in temporary directories: each scenario is a
// layout, a command line, and the standard output, standard error, exit code
// and files that must come out.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace kitprep_test {
namespace {

namespace fs = std::filesystem;
using namespace kora_test;

// One thing placed below the kit directory before the run.
struct Entry {
  // Selects the branch in Place: Dir makes a directory, File writes bytes, Copy copies one file
  // and Tree a whole directory.
  enum class Kind { Dir, File, Copy, Tree } kind;
  std::string path;     // below the kit directory
  std::string content;  // File: the bytes; Copy, Tree: the source
  // Applied to File and Copy only; Dir and Tree keep the permissions they are created with. The
  // default has no execute bit, which suits help and configuration files.
  fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
};

// Mode 0755. Group and others may run the file too, so it does not matter which user the program
// under test runs as.
constexpr fs::perms kRunnable = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
// Mode 0600: the converter is there but cannot be executed, which must give "Permission denied"
// and not "No such file or directory".
constexpr fs::perms kNotRunnable = fs::perms::owner_read | fs::perms::owner_write;

// Parents are made as needed. A scenario must list a directory before the files in it, since
// writing a file does not create its directory.
Entry Dir(std::string path) { return {Entry::Kind::Dir, std::move(path), {}}; }
Entry File(std::string path, std::string bytes) {
  return {Entry::Kind::File, std::move(path), std::move(bytes)};
}
// The text needs a "#!" first line so that the system can start it as a program.
Entry Script(std::string path, std::string text) {
  return {Entry::Kind::File, std::move(path), std::move(text), kRunnable};
}
// The demo kit's stand-in converter: NAME.hlp becomes NAME.INF (a copy); a
// help file whose first line is "fail" makes it exit 1.
Entry Converter(std::string path, fs::perms mode = kRunnable) {
  // The converter is copied, not linked, so its permissions can be changed without touching the
  // demo kit.
  return {Entry::Kind::Copy, std::move(path), KITPREP_DEMO_KIT "/bin/bookmake.exe", mode};
}
// A converter that logs its argument vector to argv.log (see argv_probe.cc).
Entry Probe(std::string path) {
  return {Entry::Kind::Copy, std::move(path), KITPREP_ARGV_PROBE, kRunnable};
}
// The empty path makes the kit directory itself the target, so the tree's bin/ ends up directly
// below it.
Entry DemoKit() { return {Entry::Kind::Tree, "", KITPREP_DEMO_KIT}; }

// What must be on disk after the run, below the kit directory.
struct FileCheck {
  // Bytes compares the whole content, Exists asks for a regular file, and Absent asks that nothing
  // has the name, not even a dangling link.
  enum class Kind { Bytes, Exists, Absent } kind;
  std::string path;
  std::string bytes;
};
// The bytes may hold {kit} and {root}; they are expanded just before the comparison.
FileCheck Has(std::string path, std::string bytes) {
  return {FileCheck::Kind::Bytes, std::move(path), std::move(bytes)};
}
FileCheck Exists(std::string path) { return {FileCheck::Kind::Exists, std::move(path), {}}; }
FileCheck Lacks(std::string path) { return {FileCheck::Kind::Absent, std::move(path), {}}; }

// In all texts, {root} stands for the scenario's temporary directory and {kit}
// for the kit directory in it.
struct Scenario {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  // Placed in this order.
  std::vector<Entry> layout;
  std::vector<std::string> args = {"{kit}"};  // after the invocation name
  std::string kit = "kit";                    // the kit directory's name in {root}
  std::string invoke_as;                      // argv[0]; empty: the program's path
  std::string link;                           // run through a link of this name in {root}
  bool no_invocation_name = false;            // an empty argument vector
  // In bytes. A limit of 2 is too small for either configuration file; 20 lets an 11-byte
  // zlink.cfg through and stops a 26-byte zelvoc.cfg.
  std::optional<rlim_t> file_size_limit;
  bool read_only_bin = false;  // bin/ without write permission, run unprivileged
  bool merged = false;         // standard error goes into `out`, in order
  std::string path;            // the PATH to run with; empty: the test's own
  // Both outputs are compared in full, so a scenario that leaves one out expects it to be empty.
  // With `merged` set, the expected error text belongs in `out`.
  std::string out;
  std::string err;
  int exit_code = 0;
  std::vector<FileCheck> files;
};

// The invocation name appears twice in the usage text. Scenarios that start the program under
// another name spell out their own version.
const std::string kUsage =
    "kitprep: Usage:  kitprep HALVPATH\nHALVPATH: full path to QUILLKIT installation\n";
const std::string kAborting = "kitprep aborting...\n";
const std::string kConfigsDone = "Creating zlink.cfg... done.\nCreating zelvoc.cfg... done.\n";
// Ends without a line end because the converter's own output falls here, before " done.". These
// strings build on one another and are initialized in the order of their definition, so each must
// stay below the ones it uses, and all of them above kScenarios.
const std::string kConverting = kConfigsDone + "Creating .INF files...";
const std::string kAllDone = kConverting + " done.\n";
// Separators and line ends are those of DOS: a backslash before LIB, and CR LF. The kit path
// itself goes in as it was given on the command line.
const std::string kLinkerConfig = "-L{kit}\\LIB\r\n";
const std::string kCompilerConfig = "-L{kit}\\LIB\r\n-I{kit}\\INCLUDE\r\n";
// A shell would split this name at the spaces and run its touch commands, leaving pwned, pwned2 or
// pwned3 behind. The scenario checks that none of them exists and that the converter got the name
// as a single argument.
const std::string kOddName = "-n 'it''s' \"q\"; touch pwned; $(touch pwned2) `touch pwned3` &.hlp";

// Fields left out keep their defaults, so a scenario without .args passes the kit directory, while
// `.args = {}` passes nothing. Designated initializers must follow the order in which Scenario
// declares its fields.
const Scenario kScenarios[] = {
    // The command line.
    {.name = "UsageWithoutArgument",
     .layout = {Dir("bin")},
     .args = {},
     .err = kUsage,
     .exit_code = 1,
     .files = {Lacks("bin/zlink.cfg")}},
    {.name = "UsageWithTwoArguments",
     .layout = {Dir("bin")},
     .args = {"{kit}", "{kit}"},
     .err = kUsage,
     .exit_code = 1,
     .files = {Lacks("bin/zlink.cfg")}},
    {.name = "UsageThroughLink",
     .args = {},
     .link = "setup",
     .err = "setup: Usage:  setup HALVPATH\nHALVPATH: full path to QUILLKIT installation\n",
     .exit_code = 1},
    {.name = "UsageWithBackslashName",
     .args = {},
     .invoke_as = "C:\\QUILL\\BIN\\KITPREP.EXE",
     .err = "KITPREP.EXE: Usage:  KITPREP.EXE HALVPATH\nHALVPATH: full path to QUILLKIT "
            "installation\n",
     .exit_code = 1},
    {.name = "UsageWithoutInvocationName",
     .args = {},
     .no_invocation_name = true,
     .err = ": Usage:   HALVPATH\nHALVPATH: full path to QUILLKIT installation\n",
     .exit_code = 1},

    // The directory changes.
    {.name = "MissingInstallationDir",
     .args = {"{root}/elsewhere"},
     .err = "Unable to change to {root}/elsewhere: No such file or directory\n",
     .exit_code = 1},
    {.name = "MissingBin",
     .layout = {Dir("LIB")},
     .err = "Unable to change to {kit}: No such file or directory\n",
     .exit_code = 1,
     .files = {Lacks("zlink.cfg"), Lacks("zelvoc.cfg")}},

    // Whole runs.
    {.name = "DemoKit",
     .layout = {DemoKit()},
     .out = kAllDone,
     .files = {Has("bin/zlink.cfg", kLinkerConfig), Has("bin/zelvoc.cfg", kCompilerConfig),
               Exists("bin/editor.INF"), Exists("bin/linker.INF")}},
    {.name = "NamesIgnoreCase",
     .layout = {Dir("BIN"), Converter("BIN/BOOKMAKE.EXE"), File("BIN/HELP.HLP", "help\n"),
                File("BIN/tools.hlp", "tools\n")},
     .out = kAllDone,
     .files = {Has("BIN/zlink.cfg", kLinkerConfig), Has("BIN/zelvoc.cfg", kCompilerConfig),
               Has("BIN/HELP.INF", "help\n"), Has("BIN/tools.INF", "tools\n")}},
    {.name = "RelativeInstallationPath",
     .layout = {Dir("bin"), Converter("bin/bookmake.exe"), File("bin/a.hlp", "a")},
     .args = {"kit"},
     .out = kAllDone,
     .files = {Has("bin/zlink.cfg", "-Lkit\\LIB\r\n"),
               Has("bin/zelvoc.cfg", "-Lkit\\LIB\r\n-Ikit\\INCLUDE\r\n")}},
    {.name = "TrailingBackslash",
     .layout = {Dir("bin"), Converter("bin/bookmake.exe"), File("bin/a.hlp", "a")},
     .kit = "kit\\",
     .out = kAllDone,
     .files = {Has("bin/zlink.cfg", "-L{root}/kit\\\\LIB\r\n"),
               Has("bin/zelvoc.cfg", "-L{root}/kit\\\\LIB\r\n-I{root}/kit\\\\INCLUDE\r\n")}},
    {.name = "ExistingConfigReplaced",
     .layout = {Dir("bin"), Converter("bin/bookmake.exe"), File("bin/a.hlp", "a"),
                File("bin/ZLINK.CFG", std::string(300, 'x')),
                File("bin/zelvoc.cfg", std::string(300, 'y'))},
     .out = kAllDone,
     .files = {Has("bin/ZLINK.CFG", kLinkerConfig), Lacks("bin/zlink.cfg"),
               Has("bin/zelvoc.cfg", kCompilerConfig)}},

    // The help files.
    {.name = "NoHelpFiles",
     .layout = {Dir("bin"), Probe("bin/bookmake.exe"), File("bin/.hidden.hlp", "h"),
                Dir("bin/dir.hlp"), File("bin/notes.hlp.txt", "n")},
     .out = kConfigsDone,
     .err = "Unable to find any .hlp files in {kit}\n" + kAborting,
     .exit_code = 1,
     .files = {Has("bin/zlink.cfg", kLinkerConfig), Has("bin/zelvoc.cfg", kCompilerConfig),
               Lacks("bin/argv.log")}},
    {.name = "SecondOfThreeFails",
     .layout = {Dir("bin"), Converter("bin/bookmake.exe"), File("bin/a.hlp", "a"),
                File("bin/b.hlp", "fail\n"), File("bin/c.hlp", "c")},
     .out = kAllDone,
     .err = "bookmake.exe returned error processing b.hlp\n" + kAborting,
     .exit_code = 1,
     .files = {Has("bin/a.INF", "a"), Lacks("bin/b.INF"), Has("bin/c.INF", "c"),
               Has("bin/zlink.cfg", kLinkerConfig)}},
    // Made in an order that is neither byte order nor its reverse.
    {.name = "ConvertedInByteOrder",
     .layout = {Dir("bin"), Converter("bin/bookmake.exe"), File("bin/a.hlp", "fail"),
                File("bin/c.hlp", "fail"), File("bin/B.HLP", "fail")},
     .out = kAllDone,
     .err = "bookmake.exe returned error processing B.HLP\nbookmake.exe returned error processing "
            "a.hlp\n"
            "bookmake.exe returned error processing c.hlp\n" +
            kAborting,
     .exit_code = 1},
    {.name = "ConverterKilledBySignal",
     .layout = {Dir("bin"), Script("bin/bookmake.exe", "#!/bin/sh\nkill -KILL $$\n"),
                File("bin/a.hlp", "a")},
     .out = kAllDone,
     .err = "bookmake.exe returned error processing a.hlp\n" + kAborting,
     .exit_code = 1},
    {.name = "ConverterMissing",
     .layout = {Dir("bin"), File("bin/a.hlp", "a"), File("bin/b.hlp", "b")},
     .invoke_as = "A:\\QUILL\\INSTALL.EXE",
     .out = kConverting,
     .err = "spawn error: No such file or directory\nINSTALL.EXE aborting...\n",
     .exit_code = 1,
     .files = {Has("bin/zlink.cfg", kLinkerConfig), Has("bin/zelvoc.cfg", kCompilerConfig)}},
    {.name = "ConverterWithoutRunBit",
     .layout = {Dir("bin"), Converter("bin/bookmake.exe", kNotRunnable), File("bin/a.hlp", "a")},
     .out = kConverting,
     .err = "spawn error: Permission denied\n" + kAborting,
     .exit_code = 1,
     .files = {Lacks("bin/a.INF")}},
    // A converter that would succeed stands in a directory on PATH, and in the
    // current directory as reached by a relative name.
    {.name = "ConverterOnPathIsNotUsed",
     .layout = {Dir("bin"), Converter("bookmake.exe"), Dir("bin/sub"),
                Converter("bin/sub/bookmake.exe"), File("bin/a.hlp", "a")},
     .path = "{kit}:bin/sub",
     .out = kConverting,
     .err = "spawn error: No such file or directory\n" + kAborting,
     .exit_code = 1,
     .files = {Lacks("bin/a.INF")}},
    {.name = "HelpFileNameIsOneArgument",
     .layout = {Dir("bin"), Probe("bin/bookmake.exe"), File("bin/" + kOddName, "")},
     .out = kConverting + "(bookmake) done.\n",
     // It starts with "-": it reaches the converter as a path, never as an option.
     .files = {Has("bin/argv.log", "[bookmake.exe]\n[./" + kOddName + "]\n"), Lacks("bin/pwned"),
               Lacks("bin/pwned2"), Lacks("bin/pwned3")}},
    {.name = "HelpFileNamedLikeAnOption",
     .layout = {Dir("bin"), Probe("bin/bookmake.exe"), File("bin/-rf.hlp", "")},
     .out = kConverting + "(bookmake) done.\n",
     .files = {Has("bin/argv.log", "[bookmake.exe]\n[./-rf.hlp]\n")}},
    {.name = "PlainHelpFileNameAsItIs",
     .layout = {Dir("bin"), Probe("bin/bookmake.exe"), File("bin/a-b.hlp", "")},
     .out = kConverting + "(bookmake) done.\n",
     .files = {Has("bin/argv.log", "[bookmake.exe]\n[a-b.hlp]\n")}},

    // Configuration files that cannot be written.
    {.name = "LinkerConfigNameTaken",
     .layout = {Dir("bin"), Dir("bin/zlink.cfg"), File("bin/a.hlp", "a")},
     .err = "Unable to create zlink.cfg\n" + kAborting,
     .exit_code = 1,
     .files = {Lacks("bin/zelvoc.cfg")}},
    {.name = "CompilerConfigNameTaken",
     .layout = {Dir("bin"), Dir("bin/ZELVOC.CFG"), File("bin/a.hlp", "a")},
     .out = "Creating zlink.cfg... done.\n",
     .err = "Unable to create zelvoc.cfg\n" + kAborting,
     .exit_code = 1,
     .files = {Has("bin/zlink.cfg", kLinkerConfig)}},
    {.name = "UnwritableBin",
     .layout = {Dir("bin"), File("bin/a.hlp", "a")},
     .read_only_bin = true,
     .err = "Unable to create zlink.cfg\n" + kAborting,
     .exit_code = 1,
     .files = {Lacks("bin/zlink.cfg")}},
    // A failed write leaves no half-written file, and an old file as it was.
    {.name = "WriteErrorLeavesNoHalfFile",
     .layout = {Dir("bin"), File("bin/a.hlp", "a")},
     .file_size_limit = 2,
     .out = "Creating zlink.cfg...",
     .err = "Error writing zlink.cfg\n" + kAborting,
     .exit_code = 1,
     .files = {Lacks("bin/zlink.cfg"), Lacks("bin/zelvoc.cfg")}},
    {.name = "WriteErrorKeepsOldFile",
     .layout = {Dir("bin"), File("bin/a.hlp", "a"), File("bin/zlink.cfg", "old")},
     .file_size_limit = 2,
     .out = "Creating zlink.cfg...",
     .err = "Error writing zlink.cfg\n" + kAborting,
     .exit_code = 1,
     .files = {Has("bin/zlink.cfg", "old"), Lacks("bin/zelvoc.cfg")}},
    {.name = "ProgressShowsBeforeWriteError",
     .layout = {Dir("bin"), File("bin/a.hlp", "a")},
     .file_size_limit = 2,
     .merged = true,
     .out = "Creating zlink.cfg...Error writing zlink.cfg\n" + kAborting,
     .exit_code = 1},
    // zlink.cfg (11 bytes) fits below the limit, zelvoc.cfg (26 bytes) does not.
    {.name = "ProgressShowsBeforeSecondWriteError",
     .layout = {Dir("bin"), File("bin/a.hlp", "a")},
     .args = {"kit"},
     .file_size_limit = 20,
     .merged = true,
     .out = "Creating zlink.cfg... done.\nCreating zelvoc.cfg...Error writing zelvoc.cfg\n" +
            kAborting,
     .exit_code = 1,
     .files = {Has("bin/zlink.cfg", "-Lkit\\LIB\r\n"), Lacks("bin/zelvoc.cfg")}},
};

// Names the scenario in failure messages instead of dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// expanded again and cannot loop forever. With {kit} replaced by "/t/kit", "-L{kit}\\LIB" matches
// at 2 and the search resumes at 8. `from` must not be empty, since an empty string would match
// without end.
std::string Substitute(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Binary mode keeps the CR LF line ends that the configuration files are checked for. A missing
// file reads as empty, which differs from the bytes that the Has entries above expect, so it still
// fails the comparison.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// GoogleTest makes a new fixture for each scenario, so each gets its own directory and no files
// carry over from one to the next.
class KitprepRun : public testing::TestWithParam<Scenario> {
 protected:
  // Reachable for an unprivileged run, too.
  ScratchDir scratch_{ScratchDir::Reach::Everyone};
  // Initialized from scratch_, so it must stay declared after it.
  const fs::path root_ = scratch_.path;

  // Uses kit_, so it may be called only once the test body has set that. "{root}/elsewhere"
  // becomes a path beside the kit directory, "{kit}" the kit directory itself.
  std::string Expand(const std::string& text) const {
    return Substitute(Substitute(text, "{kit}", kit_.string()), "{root}", root_.string());
  }

  void Place(const Entry& entry) {
    // entry.path must be relative: an absolute path on the right of the slash would replace kit_
    // altogether.
    fs::path path = kit_ / entry.path;
    switch (entry.kind) {
      case Entry::Kind::Dir:
        fs::create_directories(path);
        // Returns before the permissions are set, since the default mode has no execute bit and a
        // directory without it cannot be entered.
        return;
      case Entry::Kind::File:
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the mode changes below.
        std::ofstream(path, std::ios::binary) << entry.content;
        break;
      case Entry::Kind::Copy:
        // Throws if the target already exists, so a layout cannot place two copies under one name.
        fs::copy_file(entry.content, path);
        break;
      case Entry::Kind::Tree:
        fs::copy(entry.content, path, fs::copy_options::recursive);
        // Here `path` is the target directory itself; setting entry.mode on it would shut the kit
        // directory, and the copied files would not get the mode anyway.
        return;
    }
    // Replaces the whole mode, so the result depends neither on the umask nor on the permissions
    // of the copied file.
    fs::permissions(path, entry.mode);
  }

  // Set by the test body, because the directory's name comes from the scenario.
  fs::path kit_;
};

TEST_P(KitprepRun, Scenario) {
  const Scenario& scenario = GetParam();
  // A scenario may name the directory "kit\\". The backslash is an ordinary character in a file
  // name here, so it shows that the program adds its own separator after it.
  kit_ = root_ / scenario.kit;
  fs::create_directory(kit_);
  for (const Entry& entry : scenario.layout) Place(entry);
  // Done after the layout is in place, since files could no longer be added to bin/ by an ordinary
  // user. The superuser may write regardless of these bits, which is why the same flag also asks
  // for an unprivileged run.
  if (scenario.read_only_bin) {
    fs::permissions(kit_ / "bin",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  // The program starts in root_, not in the kit directory, so the relative argument "kit" resolves
  // to the kit.
  Launch request{.program = KITPREP_PROGRAM,
                 .no_argv = scenario.no_invocation_name,
                 .dir = root_,
                 .merged = scenario.merged,
                 .file_size_limit = scenario.file_size_limit,
                 .unprivileged = scenario.read_only_bin};
  // Without a PATH of its own the scenario leaves the environment unset in the request.
  if (!scenario.path.empty()) {
    request.environment.emplace();
    // Copies the test's environment except for PATH, so that the entry added below is the only one
    // and the child cannot pick up the old value.
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (!std::string_view(*entry).starts_with("PATH=")) request.environment->push_back(*entry);
    request.environment->push_back("PATH=" + Expand(scenario.path));
  }
  // The link's name becomes the program path, so the usage text must show "setup" and not the name
  // of the file it points to.
  if (!scenario.link.empty()) {
    request.program = (root_ / scenario.link).string();
    fs::create_symlink(KITPREP_PROGRAM, request.program);
  }
  // Changes only the name the program is told; the file that is run stays request.program.
  // "C:\\QUILL\\BIN\\KITPREP.EXE" must come out as "KITPREP.EXE" in the messages.
  if (!scenario.invoke_as.empty()) request.argv0 = scenario.invoke_as;
  for (const std::string& arg : scenario.args) request.args.push_back(Expand(arg));

  Outcome result = RunChild(request);
  // Changing to an unprivileged user may not be possible where the test runs, so that case is
  // skipped. For other scenarios a failed setup is an error of the test.
  if (result.setup_failed && scenario.read_only_bin)
    GTEST_SKIP() << "cannot run unprivileged here: " << result.err;
  ASSERT_FALSE(result.setup_failed) << result.err;
  EXPECT_EQ(result.out, Expand(scenario.out));
  EXPECT_EQ(result.err, Expand(scenario.err));
  // WEXITSTATUS has a meaning only for a process that exited normally, so a death by signal must
  // end the test before the next line.
  ASSERT_TRUE(WIFEXITED(result.status)) << "status " << result.status;
  EXPECT_EQ(WEXITSTATUS(result.status), scenario.exit_code);
  // Also checked after runs that are meant to fail, since what such a run leaves behind is part of
  // what is tested.
  for (const FileCheck& check : scenario.files) {
    fs::path path = kit_ / check.path;
    switch (check.kind) {
      case FileCheck::Kind::Bytes:
        EXPECT_EQ(ReadBytes(path), Expand(check.bytes)) << check.path;
        break;
      case FileCheck::Kind::Exists:
        EXPECT_TRUE(fs::is_regular_file(path)) << check.path;
        break;
      case FileCheck::Kind::Absent:
        // symlink_status looks at the name itself; plain exists() would follow a dangling link and
        // report that nothing is there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << check.path;
        break;
    }
  }
}

// The generator gives the tests readable names, such as Kit/KitprepRun.Scenario/DemoKit, in place
// of running numbers, so a single scenario can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Kit, KitprepRun, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace kitprep_test
