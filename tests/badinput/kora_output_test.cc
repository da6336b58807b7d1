// SPDX-License-Identifier: MIT
// kora's configuration file against an attacker and a fault injector: links
// planted or swapped by another user, names that are no regular files, the
// script as its own output, concurrent compiles, signals at random moments,
// and scripts that are no regular files. Each case gives its exact messages,
// exit code and the files afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/version.h"
#include "support/kora_texts.h"
#include "support/link_swapper.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace badinput {
namespace {

using namespace kora_test;

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 12345;  // "another user": owns the planted links
const std::string kBanner = "Kora Version " KORA_VERSION "  Copyright (c) 2026 The Kora Authors\n";
const std::string kUsage =
    "\n  Zelvo Editor Macro Language Compiler\n  Syntax: KORA <input-file>[.KRS] "
    "<config-file>[.KRB]\n\n";
const std::string kGood = "CTRL-a : CursorUp;\n";
const std::string kBad = "a : nosuch;\n";
const std::string kWritten = "No errors, No warnings, 1 lines, T sec.\n";
const std::string kFailed =
    "Error T.KRS 1: Undefined symbol 'NOSUCH'.\n1 Error, No warnings, 1 lines, T sec.\n";
constexpr std::size_t kGoodSize = 99;  // the file kGood gives

std::string CantCreate(const std::string& name) {
  return "Can't create new file " + name + ".\n" + kUsage;
}

// The scratch directory's layout, below which a case plants its files:
//   shared/   01777 (sticky, world-writable), as /tmp
//   private/  0700, holding "secret", which only root may see
//   home/     owned by nobody
struct Plant {
  fs::path root;
  void File(const std::string& at, const std::string& bytes, mode_t mode = 0644,
            uid_t owner = 0) const {
    std::ofstream(root / at, std::ios::binary) << bytes;
    chmod((root / at).c_str(), mode);
    if (owner != 0) chown((root / at).c_str(), owner, owner);
  }
  void Link(const std::string& target, const std::string& at, uid_t owner = 0) const {
    fs::create_symlink(target, root / at);
    if (owner != 0) lchown((root / at).c_str(), owner, owner);
  }
  void Dir(const std::string& at, mode_t mode, uid_t owner = 0) const {
    fs::create_directory(root / at);
    chmod((root / at).c_str(), mode);
    if (owner != 0) chown((root / at).c_str(), owner, owner);
  }
};

void Layout(const Plant& p) {
  p.Dir("shared", 01777);
  p.Dir("private", 0700);
  p.File("private/secret", "secret", 0600);
  p.Dir("home", 0755, kNobody);
}

// What a path holds afterwards.
struct After {
  enum Kind { Bytes, Compiled, Absent, Symlink, Fifo, Directory, CharDevice } kind;
  std::string path;  // below the scratch directory, or absolute
  std::string bytes;
};

struct OutputCase {
  std::string name;
  std::function<void(const Plant&)> plant;
  std::vector<std::string> args;
  bool unprivileged;
  std::string script;  // written to T.KRS, readable by all
  std::string out;     // after the banner
  int exit_code;
  std::vector<After> after;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

const OutputCase kOutputCases[] = {
    // Links planted by another user in a shared sticky directory are not
    // followed, whatever they point to.
    {"PlantedLinkToRootsFile",
     [](const Plant& p) { p.Link("../private/secret", "shared/T.KRB", kOther); },
     {"T", "shared/T"},
     false,
     kGood,
     CantCreate("shared/T.KRB"),
     2,
     {{After::Bytes, "private/secret", "secret"}, {After::Symlink, "shared/T.KRB"}}},
    {"PlantedDanglingLink",
     [](const Plant& p) { p.Link("../private/new", "shared/T.KRB", kOther); },
     {"T", "shared/T"},
     false,
     kGood,
     CantCreate("shared/T.KRB"),
     2,
     {{After::Absent, "private/new"}}},
    {"PlantedLinkToNobodysFile",
     [](const Plant& p) {
       p.File("home/mine.KRB", "mine", 0644, kNobody);
       p.Link("../home/mine.KRB", "shared/T.KRB", kOther);
     },
     {"T", "shared/T"},
     true,
     kGood,
     CantCreate("shared/T.KRB"),
     2,
     {{After::Bytes, "home/mine.KRB", "mine"}}},
    {"PlantedDirectoryLink",
     [](const Plant& p) { p.Link("../private", "shared/d", kOther); },
     {"T", "shared/d/T"},
     false,
     kGood,
     CantCreate("shared/d/T.KRB"),
     2,
     {{After::Absent, "private/T.KRB"}}},
    // A link of one's own, or outside a sticky directory, is followed and stays.
    {"OwnLink",
     [](const Plant& p) {
       p.File("private/real.KRB", "old");
       p.Link("private/real.KRB", "T.KRB");
     },
     {"T", "T"},
     false,
     kGood,
     kWritten,
     0,
     {{After::Symlink, "T.KRB"}, {After::Compiled, "private/real.KRB"}}},
    {"OwnDanglingLink",
     [](const Plant& p) { p.Link("made.KRB", "T.KRB"); },
     {"T", "T"},
     false,
     kGood,
     kWritten,
     0,
     {{After::Symlink, "T.KRB"}, {After::Compiled, "made.KRB"}}},
    // A failed compile removes nothing: not the link, not what it points to.
    {"OwnDanglingLinkFailedCompile",
     [](const Plant& p) { p.Link("made.KRB", "T.KRB"); },
     {"T", "T"},
     false,
     kBad,
     kFailed,
     1,
     {{After::Symlink, "T.KRB"}, {After::Absent, "made.KRB"}}},
    {"LinkedFileFailedCompile",
     [](const Plant& p) {
       p.File("real.KRB", "old");
       p.Link("real.KRB", "T.KRB");
     },
     {"T", "T"},
     false,
     kBad,
     kFailed,
     1,
     {{After::Symlink, "T.KRB"}, {After::Bytes, "real.KRB", "old"}}},

    // Names that are no regular files: refused before the compile, at once.
    {"Directory",
     [](const Plant& p) { p.Dir("T.KRB", 0755); },
     {"T", "T"},
     false,
     kGood,
     CantCreate("T.KRB"),
     2,
     {{After::Directory, "T.KRB"}}},
    {"Fifo",
     [](const Plant& p) { mkfifo((p.root / "T.KRB").c_str(), 0666); },
     {"T", "T"},
     false,
     kGood,
     CantCreate("T.KRB"),
     2,
     {{After::Fifo, "T.KRB"}}},
    // A device like /dev/null, made here so that a fault replaces no device
    // of the system.
    {"LinkToDevice",
     [](const Plant& p) {
       mknod((p.root / "null").c_str(), S_IFCHR | 0666, makedev(1, 3));
       p.Link("null", "T.KRB");
     },
     {"T", "T"},
     false,
     kGood,
     CantCreate("T.KRB"),
     2,
     {{After::CharDevice, "null"}, {After::Symlink, "T.KRB"}}},

    // Permissions: an unwritable file is not replaced behind the user's back;
    // where the directory takes no new file, a writable one is written in place.
    {"ReadOnlyFile",
     [](const Plant& p) { p.File("home/T.KRB", "old", 0444, kNobody); },
     {"T", "home/T"},
     true,
     kGood,
     CantCreate("home/T.KRB"),
     2,
     {{After::Bytes, "home/T.KRB", "old"}}},
    {"ReadOnlyDirectoryWritableFile",
     [](const Plant& p) {
       p.Dir("ro", 0777);
       p.File("ro/T.KRB", "old", 0666);
       chmod((p.root / "ro").c_str(), 0555);
     },
     {"T", "ro/T"},
     true,
     kGood,
     kWritten,
     0,
     {{After::Compiled, "ro/T.KRB"}}},

    // The script as its own output, under any of its names.
    {"SameName",
     nullptr,
     {"T", "T.KRS"},
     false,
     kGood,
     "Output file T.KRS is the script itself.\n" + kUsage,
     2,
     {{After::Bytes, "T.KRS", kGood}}},
    {"SameFileThroughHardLink",
     [](const Plant& p) { fs::create_hard_link(p.root / "T.KRS", p.root / "out.KRB"); },
     {"T", "out"},
     false,
     kGood,
     "Output file out.KRB is the script itself.\n" + kUsage,
     2,
     {{After::Bytes, "T.KRS", kGood}, {After::Bytes, "out.KRB", kGood}}},
    {"SameFileThroughLink",
     [](const Plant& p) { p.Link("T.KRS", "out.KRB"); },
     {"T", "out"},
     true,
     kGood,
     "Output file out.KRB is the script itself.\n" + kUsage,
     2,
     {{After::Bytes, "T.KRS", kGood}}},
    // A file another user owns in a sticky directory is refused before the
    // compile: planted there, it would stay theirs with root's output in it;
    // and without privileges it could not be replaced at all.
    {"PlantedFileInStickyDirectory",
     [](const Plant& p) { p.File("shared/T.KRB", "theirs", 0666, kOther); },
     {"T", "shared/T"},
     false,
     kGood,
     CantCreate("shared/T.KRB"),
     2,
     {{After::Bytes, "shared/T.KRB", "theirs"}}},
    {"PlantedCaseVariantInStickyDirectory",
     [](const Plant& p) { p.File("shared/t.krb", "theirs", 0666, kOther); },
     {"T", "shared/T"},
     false,
     kGood,
     CantCreate("shared/t.krb"),
     2,
     {{After::Bytes, "shared/t.krb", "theirs"}, {After::Absent, "shared/T.KRB"}}},
    {"OtherUsersFileInStickyDirectoryUnprivileged",
     [](const Plant& p) { p.File("shared/T.KRB", "theirs", 0666, kOther); },
     {"T", "shared/T"},
     true,
     kGood,
     CantCreate("shared/T.KRB"),
     2,
     {{After::Bytes, "shared/T.KRB", "theirs"}}},
    {"OwnFileInStickyDirectory",
     [](const Plant& p) { p.File("shared/T.KRB", "old", 0644, kNobody); },
     {"T", "shared/T"},
     true,
     kGood,
     kWritten,
     0,
     {{After::Compiled, "shared/T.KRB"}}},
    {"StickyDirectoryOwnersFile",
     [](const Plant& p) {
       p.Dir("theirs", 01777, kOther);
       p.File("theirs/T.KRB", "old", 0644, kOther);
     },
     {"T", "theirs/T"},
     false,
     kGood,
     kWritten,
     0,
     {{After::Compiled, "theirs/T.KRB"}}},
    // A name that ends in "/" names a directory, not a file in it.
    {"NameEndingInSlash",
     nullptr,
     {"T", "home/"},
     false,
     kGood,
     CantCreate("home/"),
     2,
     {{After::Absent, "home/.KRB"}}},
    {"RootDirectory",
     nullptr,
     {"T", "/"},
     true,
     kGood,
     CantCreate("/"),
     2,
     {{After::Absent, "/.KRB"}}},
    // Another hard link keeps the old bytes, as with other compilers.
    {"HardLinkedOutput",
     [](const Plant& p) {
       p.File("T.KRB", "old");
       fs::create_hard_link(p.root / "T.KRB", p.root / "other.KRB");
     },
     {"T", "T"},
     false,
     kGood,
     kWritten,
     0,
     {{After::Compiled, "T.KRB"}, {After::Bytes, "other.KRB", "old"}}},
};

class OutputNames : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputNames, ExactOutcome) {
  const OutputCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "plants files of other users: run as root";
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  const Plant plant{scratch.path};
  Layout(plant);
  scratch.Write("T.KRS", c.script);
  if (c.plant) c.plant(plant);
  Outcome run = RunChild({.program = KORA_PROGRAM,
                          .args = c.args,
                          .dir = scratch.path,
                          .unprivileged = c.unprivileged,
                          .timeout_seconds = 10});
  chmod((scratch.path / "ro").c_str(), 0755);
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ(kBanner + c.out, MaskTime(run.out));
  for (const After& a : c.after) {
    const fs::path at = a.path.starts_with("/") ? fs::path(a.path) : scratch.path / a.path;
    const fs::file_status st = fs::symlink_status(at);
    switch (a.kind) {
      case After::Bytes:
        EXPECT_EQ(std::optional<std::string>(a.bytes), scratch.Read(a.path)) << a.path;
        break;
      case After::Compiled:
        EXPECT_EQ(kGoodSize, scratch.Read(a.path).value_or("").size()) << a.path;
        break;
      case After::Absent:
        EXPECT_FALSE(fs::exists(st)) << a.path;
        break;
      case After::Symlink:
        EXPECT_TRUE(fs::is_symlink(st)) << a.path;
        break;
      case After::Fifo:
        EXPECT_TRUE(fs::is_fifo(st)) << a.path;
        break;
      case After::Directory:
        EXPECT_TRUE(fs::is_directory(st)) << a.path;
        break;
      case After::CharDevice:
        EXPECT_TRUE(fs::is_character_file(st)) << a.path;
        break;
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kora-"))
        << "temporary left: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Kora, OutputNames, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                           return info.param.name;
                         });

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename().string().starts_with(".kora-"))
      found.push_back(entry.path().string());
  return found;
}

// Root replacing a user's file: owner, group, permission bits (without
// setuid, setgid and sticky) and the access ACL stay the file's.
TEST(KoraOutput, OwnerModeAndAclKept) {
  if (geteuid() != 0) GTEST_SKIP() << "gives files to other users: run as root";
  struct Case {
    mode_t before, after;
  };
  for (const Case& c : {Case{0640, 0640}, Case{04755, 0755}, Case{03775, 0775}}) {
    ScratchDir scratch(ScratchDir::Reach::Everyone);
    scratch.Write("T.KRS", kGood);
    scratch.Write("T.KRB", "old");
    const fs::path out = scratch.path / "T.KRB";
    chown(out.c_str(), kNobody, kOther);
    chmod(out.c_str(), c.before);
    Outcome run = RunChild({.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path});
    EXPECT_EQ(0, run.exit_code) << run.out;
    struct stat st;
    ASSERT_EQ(0, stat(out.c_str(), &st));
    EXPECT_EQ(c.after, st.st_mode & 07777) << std::oct << c.before;
    EXPECT_EQ(kNobody, st.st_uid);
    EXPECT_EQ(kOther, st.st_gid);
    EXPECT_EQ(kGoodSize, static_cast<std::size_t>(st.st_size));
  }

  ScratchDir scratch(ScratchDir::Reach::Everyone);
  scratch.Write("T.KRS", kGood);
  scratch.Write("T.KRB", "old");
  const fs::path out = scratch.path / "T.KRB";
  const std::string setfacl =
      "setfacl -m u:" + std::to_string(kOther) + ":rw '" + out.string() + "' 2>/dev/null";
  if (std::system(setfacl.c_str()) != 0)
    GTEST_SKIP() << "setfacl is missing or the file system refuses ACLs";
  auto acl = [&] {
    char value[1024];
    ssize_t n = getxattr(out.c_str(), "system.posix_acl_access", value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
  };
  const std::string before = acl();
  ASSERT_NE("", before);
  EXPECT_EQ(0,
            RunChild({.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path}).exit_code);
  EXPECT_EQ(before, acl());
  EXPECT_EQ(kGoodSize, scratch.Read("T.KRB").value_or("").size());
}

// Another process swaps the output name between a link planted by another
// user (to root's secret file) and a plain file, while root compiles into
// it: the secret file is never touched, whatever the moment.
TEST(KoraOutput, SwappedLinkRace) {
  if (geteuid() != 0) GTEST_SKIP() << "plants a link of another user: run as root";
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  const Plant plant{scratch.path};
  Layout(plant);
  scratch.Write("T.KRS", kGood);
  struct stat secret_before;
  ASSERT_EQ(0, stat((scratch.path / "private/secret").c_str(), &secret_before));
  LinkSwapper swapper(scratch.path / "shared/T.KRB", "../private/secret", kOther);
  int written = 0, refused = 0, other = 0;
  for (int round = 0; round < 200; ++round) {
    Outcome run =
        RunChild({.program = KORA_PROGRAM, .args = {"T", "shared/T"}, .dir = scratch.path});
    (run.exit_code == 0 ? written : run.exit_code == 2 ? refused : other)++;
  }
  swapper.Stop();
  struct stat secret_after;
  ASSERT_EQ(0, stat((scratch.path / "private/secret").c_str(), &secret_after));
  EXPECT_EQ(std::optional<std::string>("secret"), scratch.Read("private/secret"));
  EXPECT_EQ(secret_before.st_ino, secret_after.st_ino);
  EXPECT_EQ(secret_before.st_mtim.tv_sec, secret_after.st_mtim.tv_sec);
  EXPECT_EQ(secret_before.st_mtim.tv_nsec, secret_after.st_mtim.tv_nsec);
  EXPECT_EQ(0, other);
  EXPECT_GT(refused, 0);  // the link was met at the preparation
  EXPECT_GT(written, 0);  // and the plain file
  EXPECT_EQ(std::vector<std::string>{}, Temporaries(scratch.path));
}

// Good and failing compiles into one name at the same time: the good file
// always survives, complete.
TEST(KoraOutput, ConcurrentGoodAndBadCompiles) {
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  scratch.Write("good.KRS", kGood);
  scratch.Write("bad.KRS", kBad);
  for (int round = 0; round < 10; ++round) {
    std::vector<std::future<Outcome>> runs;
    for (int i = 0; i < 8; ++i) {
      const std::string script = (round + i) % 2 == 0 ? "good" : "bad";
      runs.push_back(std::async(std::launch::async, [&scratch, script] {
        return RunChild({.program = KORA_PROGRAM, .args = {script, "out"}, .dir = scratch.path});
      }));
    }
    for (std::future<Outcome>& run : runs) {
      const Outcome outcome = run.get();
      EXPECT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 1) << outcome.out;
    }
    EXPECT_EQ(kGoodSize, scratch.Read("out.KRB").value_or("").size()) << "round " << round;
  }
  EXPECT_EQ(std::vector<std::string>{}, Temporaries(scratch.path));
}

// 990 two-key sequences under 99 prefix keys: one of the longest compiles.
std::string LongCompile() {
  std::vector<std::string> prefixes;
  for (const char* modifier : {"CTRL-", "ALT-", "SHIFT-", "CTRL-ALT-"})
    for (int n = 1; n <= 12; ++n) prefixes.push_back(modifier + ("F" + std::to_string(n)));
  for (const char* modifier : {"CTRL-", "ALT-"})
    for (char letter = 'a'; letter <= 'z'; ++letter)
      prefixes.push_back(modifier + std::string(1, letter));
  prefixes.resize(99);  // a sub-table each: all there are
  std::string script;
  for (const std::string& prefix : prefixes)
    for (char second = 'a'; second <= 'j'; ++second)
      script += prefix + " + " + second + " : UnDo;\n";
  return script;
}

struct SignalCounts {
  int killed = 0;     // runs the signal ended
  int in_commit = 0;  // of them, runs that left the complete temporary
};

// Compiles the long script once per signal in `signals`, each sent at a
// random moment up to `max_delay_us` after the start, every other round
// over an old file: afterwards the old file (or no file) is there or the
// new one complete, and no temporary is left. Only SIGKILL, which no
// handler sees, may leave one, and only inside the commit, where the
// temporary is named once complete.
SignalCounts SignalRounds(const std::vector<int>& signals, long max_delay_us, unsigned seed) {
  SignalCounts counts;
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  scratch.Write("T.KRS", LongCompile());
  EXPECT_EQ(
      0, RunChild({.program = KORA_PROGRAM, .args = {"T", "ref"}, .dir = scratch.path}).exit_code);
  const std::string compiled = scratch.Read("ref.KRB").value_or("");
  EXPECT_GT(compiled.size(), kGoodSize);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay_us(0, max_delay_us);
  for (std::size_t round = 0; round < signals.size(); ++round) {
    const int sig = signals[round];
    // Every other round without an old file: then none or the new one, never an empty one.
    const std::string old = round % 2 == 0 ? "old" : "(none)";
    if (round % 2 == 0) {
      scratch.Write("T.KRB", old);
    } else {
      fs::remove(scratch.path / "T.KRB");
    }
    Outcome run = RunChild({.program = KORA_PROGRAM,
                            .args = {"T", "T"},
                            .dir = scratch.path,
                            .signal = sig,
                            .signal_after_us = delay_us(random)});
    EXPECT_FALSE(run.hung);
    const std::string file = scratch.Read("T.KRB").value_or("(none)");
    if (run.signal != 0) {
      ++counts.killed;
      EXPECT_EQ(sig, run.signal);
      EXPECT_TRUE(file == old || file == compiled) << file.size() << " bytes";
    } else {
      EXPECT_EQ(0, run.exit_code) << run.out;
      EXPECT_TRUE(file == compiled) << file.size() << " bytes";
    }
    for (const std::string& left : Temporaries(scratch.path)) {
      ++counts.in_commit;
      EXPECT_EQ(SIGKILL, sig) << strsignal(sig) << " round " << round << " left " << left;
      EXPECT_TRUE(std::optional<std::string>(compiled) == scratch.Read(fs::path(left).filename()))
          << "a temporary that is not the complete new file: " << left;
      fs::remove(left);
    }
  }
  return counts;
}

// SIGINT, SIGTERM and SIGHUP at random moments of a compile.
TEST(KoraOutput, SignalsAtRandomMoments) {
  std::vector<int> signals;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signals.insert(signals.end(), 30, sig);
  EXPECT_GT(SignalRounds(signals, 8000, 12345).killed, 0);
}

// SIGKILL 500 times, and the other signals whose default ends the process.
TEST(KoraOutput, KilledAtRandomMomentsLeavesNoName) {
  std::vector<int> signals(500, SIGKILL);
  for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGUSR2, SIGVTALRM})
    signals.insert(signals.end(), 30, sig);
  const SignalCounts counts = SignalRounds(signals, 2500, 2024);
  EXPECT_GT(counts.killed, 50);  // most, on a slow machine all
  EXPECT_LE(counts.in_commit, 10);
}

// A script that is no regular file is read to its end, at most 65521 bytes.
struct ScriptCase {
  std::string name;
  std::string script;   // what a writer puts into the FIFO; empty: the link below
  std::string link_to;  // the script is a link to this file
  std::string out;      // after the banner
  int exit_code;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

const ScriptCase kScriptCases[] = {
    {"FifoWithAScript", kGood, "", kWritten, 0},
    {"FifoAtTheLimit", std::string(65520, ' '), "", "No errors, No warnings, 0 lines, T sec.\n", 0},
    {"FifoPastTheLimit", std::string(65521, ' '), "", "File T.KRS larger than 64K.\n" + kUsage, 3},
    {"FifoLongPastTheLimit", std::string(200000, ' '), "", "File T.KRS larger than 64K.\n" + kUsage,
     3},
    {"EmptyFifo", "", "", "File T.KRS is empty.\n" + kUsage, 5},
    {"DevZero", "", "/dev/zero", "File T.KRS larger than 64K.\n" + kUsage, 3},
    {"DevNull", "", "/dev/null", "File T.KRS is empty.\n" + kUsage, 5},
    {"ProcFile", "", "/proc/sys/kernel/ostype",
     "Error T.KRS 2: Unexpected end of file.\n1 Fatal Error, No warnings, 1 lines, T sec.\n", 1},
};

class ScriptsThatAreNoFiles : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptsThatAreNoFiles, ReadToTheirEnd) {
  const ScriptCase& c = GetParam();
  ScratchDir scratch(ScratchDir::Reach::Everyone);
  const fs::path script = scratch.path / "T.KRS";
  pid_t writer = -1;
  if (!c.link_to.empty()) {
    fs::create_symlink(c.link_to, script);
  } else {
    ASSERT_EQ(0, mkfifo(script.c_str(), 0644));
    writer = fork();
    if (writer == 0) {
      signal(SIGPIPE, SIG_IGN);  // the compiler stops reading at its limit
      int fd = open(script.c_str(), O_WRONLY);
      for (std::size_t done = 0; done < c.script.size();) {
        ssize_t n = write(fd, c.script.data() + done, c.script.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
  }
  Outcome run = RunChild(
      {.program = KORA_PROGRAM, .args = {"T", "T"}, .dir = scratch.path, .timeout_seconds = 10});
  if (writer > 0) {
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(c.exit_code, run.exit_code);
  EXPECT_EQ(kBanner + c.out, MaskTime(run.out));
  EXPECT_EQ(c.exit_code == 0, scratch.Read("T.KRB").has_value());
}

INSTANTIATE_TEST_SUITE_P(Kora, ScriptsThatAreNoFiles, testing::ValuesIn(kScriptCases),
                         [](const testing::TestParamInfo<ScriptCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace badinput
