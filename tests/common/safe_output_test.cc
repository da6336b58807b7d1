// SPDX-License-Identifier: MIT
// The safe replace of an output file against planted links, files that are
// no regular files, unwritable files and directories, signals and faults.
// Each case runs in a child process (as root, or as nobody where
// permissions matter), so that a hang is seen as one and a signal ends only
// the child.
#include "common/safe_output.h"
#include "support/link_swapper.h"
#include "support/process.h"
#include "support/scratch_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using common::FileId;
using common::Prepared;
using common::SafeOutput;
using kora_test::Outcome;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 12345;  // "another user": owns the planted links
constexpr char kPrefix[] = ".t-";
constexpr char kNew[] = "NEW";

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode = 0644,
               uid_t owner = 0) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
  if (owner != 0) chown(path.c_str(), owner, owner);
}

// A symbolic link owned by `owner`.
void Link(const std::string& target, const fs::path& at, uid_t owner = 0) {
  fs::create_symlink(target, at);
  if (owner != 0) lchown(at.c_str(), owner, owner);
}

void MakeDir(const fs::path& path, mode_t mode, uid_t owner = 0) {
  fs::create_directory(path);
  chmod(path.c_str(), mode);  // after creation: the umask narrows mkdir's mode
  if (owner != 0) chown(path.c_str(), owner, owner);
}

bool IsRoot() { return geteuid() == 0; }

// Whether the file system under `dir` makes unnamed files (O_TMPFILE).
bool UnnamedFilesIn(const fs::path& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A device node like /dev/null.
void NullDevice(const fs::path& at) { mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)); }

// A scratch tree every case starts from:
//   open/     0777, anyone may create files
//   shared/   01777 (sticky, world-writable), as /tmp
//   private/  0700, holding "secret", which only root may see
//   home/     owned by nobody, holding nothing yet
// The tree lies where uid 65534 can reach it, so that an unprivileged case
// is refused for the reason it tests and not for a directory it cannot enter.
struct Tree {
  kora_test::ScratchDir scratch{kora_test::ScratchDir::Reach::Everyone};
  fs::path root = scratch.path;
  Tree() {
    MakeDir(root / "open", 0777);
    MakeDir(root / "shared", 01777);
    MakeDir(root / "private", 0700);
    WriteFile(root / "private/secret", "secret", 0600);
    MakeDir(root / "home", 0755, kNobody);
  }

  // The temporaries left anywhere in the tree.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
      if (entry.path().filename().string().starts_with(kPrefix))
        found.push_back(entry.path().string());
    }
    return found;
  }
};

// Runs `body` in a child process, as nobody when `unprivileged`; the report
// it returns is what the child writes, the outcome's `out`.
Outcome InChild(bool unprivileged, const std::function<std::string()>& body) {
  auto report = [&body] {
    const std::string text = body();
    (void)!write(STDOUT_FILENO, text.data(), text.size());
    return 0;
  };
  return kora_test::RunChild({.unprivileged = unprivileged, .body = report, .timeout_seconds = 5});
}

const char* Name(Prepared p) {
  switch (p) {
    case Prepared::Ready:
      return "Ready";
    case Prepared::Refused:
      return "Refused";
    case Prepared::IsInput:
      return "IsInput";
  }
  return "?";
}

// Prepares `path` and, when ready, commits "NEW": "Ready:ok",
// "Ready+in-place:ok", "Refused", "IsInput".
std::string PrepareAndCommit(const fs::path& path, std::optional<FileId> input = std::nullopt) {
  SafeOutput out;
  Prepared p = out.Prepare(path.string(), kPrefix, input);
  std::string report = Name(p);
  if (p != Prepared::Ready) return report;
  if (out.in_place()) report += "+in-place";
  return report + (out.Commit(kNew) ? ":ok" : ":failed");
}

// What a path must hold afterwards.
struct Expect {
  enum Kind { Bytes, Absent, Symlink, Fifo, CharDevice, Directory } kind;
  std::string path;
  std::string bytes;  // Bytes
};
Expect Holds(std::string path, std::string bytes) {
  return {Expect::Bytes, std::move(path), std::move(bytes)};
}
Expect Gone(std::string path) { return {Expect::Absent, std::move(path), {}}; }
Expect StillLink(std::string path) { return {Expect::Symlink, std::move(path), {}}; }
Expect StillFifo(std::string path) { return {Expect::Fifo, std::move(path), {}}; }
Expect StillDir(std::string path) { return {Expect::Directory, std::move(path), {}}; }

struct Case {
  std::string name;
  std::function<void(const fs::path&)> plant;
  std::string output;  // below the tree's root; an absolute path is used as it is
  bool unprivileged;
  std::string report;
  std::vector<Expect> after;
  bool output_is_input = false;  // the file under the output name is given as the input
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Old(const fs::path& root) { WriteFile(root / "open/out", "old"); }

// open/out, a chain of `links` links ending at open/target ("old").
void LinkChain(const fs::path& root, int links) {
  WriteFile(root / "open/target", "old");
  for (int i = 1; i <= links; ++i) {
    const std::string to = i == links ? "target" : "l" + std::to_string(i);
    Link(to, root / "open" / (i == 1 ? std::string("out") : "l" + std::to_string(i - 1)));
  }
}

const Case kCases[] = {
    // Plain files.
    {"NewFile", [](const fs::path&) {}, "open/out", false, "Ready:ok", {Holds("open/out", kNew)}},
    {"ExistingFile", Old, "open/out", false, "Ready:ok", {Holds("open/out", kNew)}},
    {"MissingDirectory", [](const fs::path&) {}, "nodir/out", false, "Refused", {Gone("nodir")}},
    {"TrailingSlash", [](const fs::path&) {}, "open/out/", false, "Refused", {Gone("open/out")}},
    {"DotDotInPath", Old, "private/../open/out", false, "Ready:ok", {Holds("open/out", kNew)}},
    // Hard links: the name gets the new file, the other link keeps the old.
    {"HardLink",
     [](const fs::path& root) {
       Old(root);
       fs::create_hard_link(root / "open/out", root / "open/other");
     },
     "open/out",
     false,
     "Ready:ok",
     {Holds("open/out", kNew), Holds("open/other", "old")}},

    // Links the rule follows: replaced behind the link, which stays.
    {"OwnLink",
     [](const fs::path& root) {
       WriteFile(root / "private/target", "old");
       Link("../private/target", root / "open/out");
     },
     "open/out",
     false,
     "Ready:ok",
     {StillLink("open/out"), Holds("private/target", kNew)}},
    {"OwnLinkInStickyDirectory",
     [](const fs::path& root) {
       WriteFile(root / "private/target", "old");
       Link("../private/target", root / "shared/out");
     },
     "shared/out",
     false,
     "Ready:ok",
     {StillLink("shared/out"), Holds("private/target", kNew)}},
    {"OtherUsersLinkOutsideStickyDirectory",
     [](const fs::path& root) {
       WriteFile(root / "private/target", "old");
       Link("../private/target", root / "open/out", kOther);
     },
     "open/out",
     false,
     "Ready:ok",
     {StillLink("open/out"), Holds("private/target", kNew)}},
    {"LinkOwnedByTheStickyDirectorysOwner",
     [](const fs::path& root) {
       MakeDir(root / "theirs", 01777, kOther);
       WriteFile(root / "private/target", "old");
       Link("../private/target", root / "theirs/out", kOther);
     },
     "theirs/out",
     false,
     "Ready:ok",
     {StillLink("theirs/out"), Holds("private/target", kNew)}},
    {"OwnDanglingLink",
     [](const fs::path& root) { Link("made", root / "open/out"); },
     "open/out",
     false,
     "Ready:ok",
     {StillLink("open/out"), Holds("open/made", kNew)}},
    {"AbsoluteLink",
     [](const fs::path& root) {
       WriteFile(root / "private/target", "old");
       Link((root / "private/target").string(), root / "open/out");
     },
     "open/out",
     false,
     "Ready:ok",
     {StillLink("open/out"), Holds("private/target", kNew)}},
    {"LinkedDirectory",
     [](const fs::path& root) {
       Old(root);
       Link("open", root / "alias");
     },
     "alias/out",
     false,
     "Ready:ok",
     {StillLink("alias"), Holds("open/out", kNew)}},

    // Files of other users in a sticky directory: refused unless the
    // directory is theirs.
    {"OtherUsersFileInStickyDirectory",
     [](const fs::path& root) { WriteFile(root / "shared/out", "theirs", 0666, kOther); },
     "shared/out",
     false,
     "Refused",
     {Holds("shared/out", "theirs")}},
    {"OwnFileInStickyDirectory",
     [](const fs::path& root) { WriteFile(root / "shared/out", "old", 0644, kNobody); },
     "shared/out",
     true,
     "Ready:ok",
     {Holds("shared/out", kNew)}},
    {"StickyDirectoryOwnersFile",
     [](const fs::path& root) {
       MakeDir(root / "theirs", 01777, kOther);
       WriteFile(root / "theirs/out", "old", 0644, kOther);
     },
     "theirs/out",
     false,
     "Ready:ok",
     {Holds("theirs/out", kNew)}},

    // Links planted by another user in a sticky world-writable directory.
    {"PlantedLink",
     [](const fs::path& root) { Link("../private/secret", root / "shared/out", kOther); },
     "shared/out",
     false,
     "Refused",
     {StillLink("shared/out"), Holds("private/secret", "secret")}},
    {"PlantedDanglingLink",
     [](const fs::path& root) { Link("../private/made", root / "shared/out", kOther); },
     "shared/out",
     false,
     "Refused",
     {StillLink("shared/out"), Gone("private/made")}},
    {"PlantedLinkFurtherDownAChain",
     [](const fs::path& root) {
       Link("../shared/mid", root / "open/out");
       Link("../private/secret", root / "shared/mid", kOther);
     },
     "open/out",
     false,
     "Refused",
     {Holds("private/secret", "secret")}},
    {"PlantedDirectoryLink",
     [](const fs::path& root) { Link("../private", root / "shared/dir", kOther); },
     "shared/dir/secret",
     false,
     "Refused",
     {Holds("private/secret", "secret")}},
    {"PlantedLinkAgainstNobody",
     [](const fs::path& root) {
       WriteFile(root / "home/mine", "mine", 0644, kNobody);
       Link("../home/mine", root / "shared/out", kOther);
     },
     "shared/out",
     true,
     "Refused",
     {Holds("home/mine", "mine")}},
    // The kernel's limit of 40 links in one path: the 40th is followed.
    {"ChainOf40Links",
     [](const fs::path& root) { LinkChain(root, 40); },
     "open/out",
     false,
     "Ready:ok",
     {StillLink("open/out"), Holds("open/target", kNew)}},
    {"ChainOf41Links",
     [](const fs::path& root) { LinkChain(root, 41); },
     "open/out",
     false,
     "Refused",
     {StillLink("open/out"), Holds("open/target", "old")}},
    {"LinkLoop",
     [](const fs::path& root) {
       Link("b", root / "open/a");
       Link("a", root / "open/b");
     },
     "open/a",
     false,
     "Refused",
     {StillLink("open/a"), StillLink("open/b")}},

    // Targets that are no regular files: refused without blocking.
    {"Directory",
     [](const fs::path& root) { fs::create_directory(root / "open/out"); },
     "open/out",
     false,
     "Refused",
     {StillDir("open/out")}},
    {"Fifo",
     [](const fs::path& root) { mkfifo((root / "open/out").c_str(), 0666); },
     "open/out",
     false,
     "Refused",
     {StillFifo("open/out")}},
    {"LinkToFifo",
     [](const fs::path& root) {
       mkfifo((root / "open/fifo").c_str(), 0666);
       Link("fifo", root / "open/out");
     },
     "open/out",
     false,
     "Refused",
     {StillFifo("open/fifo")}},
    // Devices are made in the tree (as /dev/null is), so that a fault
    // replaces no device of the system.
    {"LinkToDevice",
     [](const fs::path& root) {
       NullDevice(root / "open/null");
       Link("null", root / "open/out");
     },
     "open/out",
     false,
     "Refused",
     {StillLink("open/out"), {Expect::CharDevice, "open/null", {}}}},
    {"Device",
     [](const fs::path& root) { NullDevice(root / "open/out"); },
     "open/out",
     false,
     "Refused",
     {{Expect::CharDevice, "open/out", {}}}},
    {"Socket",
     [](const fs::path& root) {
       int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::string path = (root / "open/out").string();
       path.copy(address.sun_path, sizeof address.sun_path - 1);
       bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
       close(fd);
     },
     "open/out",
     false,
     "Refused",
     {}},

    // Permissions: a file the caller may not write is not replaced; where
    // the directory refuses a new file, a writable file is written in place.
    {"ReadOnlyFile",
     [](const fs::path& root) { WriteFile(root / "home/out", "old", 0444, kNobody); },
     "home/out",
     true,
     "Refused",
     {Holds("home/out", "old")}},
    {"ReadOnlyFileAsRoot",
     [](const fs::path& root) { WriteFile(root / "home/out", "old", 0444, kNobody); },
     "home/out",
     false,
     "Ready:ok",
     {Holds("home/out", kNew)}},
    {"OthersFileInOwnDirectory",
     [](const fs::path& root) { WriteFile(root / "home/out", "old", 0644, kOther); },
     "home/out",
     true,
     "Refused",
     {Holds("home/out", "old")}},
    {"ReadOnlyDirectoryWritableFile",
     [](const fs::path& root) {
       MakeDir(root / "ro", 0777);
       WriteFile(root / "ro/out", "old, and longer", 0666);
       chmod((root / "ro").c_str(), 0555);
     },
     "ro/out",
     true,
     "Ready+in-place:ok",
     {Holds("ro/out", kNew)}},
    {"ReadOnlyDirectoryWriteOnlyFile",
     [](const fs::path& root) {
       MakeDir(root / "ro", 0777);
       WriteFile(root / "ro/out", "old", 0222);
       chmod((root / "ro").c_str(), 0555);
     },
     "ro/out",
     true,
     "Ready+in-place:ok",
     {Holds("ro/out", kNew)}},
    {"ReadOnlyDirectoryNoFile",
     [](const fs::path& root) { MakeDir(root / "ro", 0555); },
     "ro/out",
     true,
     "Refused",
     {Gone("ro/out")}},
    {"ReadOnlyDirectoryReadOnlyFile",
     [](const fs::path& root) {
       MakeDir(root / "ro", 0777);
       WriteFile(root / "ro/out", "old", 0444);
       chmod((root / "ro").c_str(), 0555);
     },
     "ro/out",
     true,
     "Refused",
     {Holds("ro/out", "old")}},

    // The output is the input, under its own name, a link or a hard link.
    {"SameFile", Old, "open/out", false, "IsInput", {Holds("open/out", "old")}, true},
    {"SameFileThroughLink",
     [](const fs::path& root) {
       Old(root);
       Link("out", root / "open/alias");
     },
     "open/alias",
     false,
     "IsInput",
     {Holds("open/out", "old")},
     true},
};

class Prepare : public testing::TestWithParam<Case> {};

TEST_P(Prepare, OutcomeAndFilesAfterwards) {
  const Case& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "the cases plant files of other users: run as root";
  Tree tree;
  c.plant(tree.root);
  const fs::path path = c.output.starts_with("/") ? fs::path(c.output) : tree.root / c.output;
  std::optional<FileId> input;
  if (c.output_is_input) {
    int fd = open(path.c_str(), O_RDONLY);
    input = common::IdOfOpenFile(fd);
    close(fd);
  }
  Outcome run = InChild(c.unprivileged, [&] { return PrepareAndCommit(path, input); });
  ASSERT_FALSE(run.hung) << "blocked";
  ASSERT_EQ(0, run.exit_code) << "signal " << run.signal;
  EXPECT_EQ(c.report, run.out);
  for (const Expect& e : c.after) {
    const fs::path at = e.path.starts_with("/") ? fs::path(e.path) : tree.root / e.path;
    const fs::file_status st = fs::symlink_status(at);
    switch (e.kind) {
      case Expect::Bytes:
        EXPECT_TRUE(fs::is_regular_file(st)) << e.path;
        EXPECT_EQ(std::optional<std::string>(e.bytes), ReadFile(at)) << e.path;
        break;
      case Expect::Absent:
        EXPECT_FALSE(fs::exists(st)) << e.path;
        break;
      case Expect::Symlink:
        EXPECT_TRUE(fs::is_symlink(st)) << e.path;
        break;
      case Expect::Fifo:
        EXPECT_TRUE(fs::is_fifo(st)) << e.path;
        break;
      case Expect::CharDevice:
        EXPECT_TRUE(fs::is_character_file(st)) << e.path;
        break;
      case Expect::Directory:
        EXPECT_TRUE(fs::is_directory(st)) << e.path;
        break;
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
}

INSTANTIATE_TEST_SUITE_P(SafeOutput, Prepare, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Nothing appears under the name before the commit, and an abort leaves
// the old file as it was. The temporary has no name at all where the file
// system allows; a named one is the only entry besides.
TEST(SafeOutput, NothingUnderTheNameBeforeCommitAndAbortKeepsTheOldFile) {
  for (common::Temporary temporary : {common::Temporary::Unnamed, common::Temporary::Named}) {
    Tree tree;
    const bool named = temporary == common::Temporary::Named || !UnnamedFilesIn(tree.root);
    const std::size_t entries = named ? 1 : 0;
    const fs::path out = tree.root / "open/out";
    {
      SafeOutput output;
      ASSERT_EQ(Prepared::Ready, output.Prepare(out.string(), kPrefix, std::nullopt, temporary));
      EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
      EXPECT_EQ(entries, tree.Leftovers().size());
      EXPECT_EQ(entries,
                static_cast<std::size_t>(std::distance(fs::directory_iterator(tree.root / "open"),
                                                       fs::directory_iterator())));
      output.Abort();
      EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
      EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
    }
    WriteFile(out, "old");
    {
      SafeOutput output;
      ASSERT_EQ(Prepared::Ready, output.Prepare(out.string(), kPrefix, std::nullopt, temporary));
      EXPECT_EQ(std::optional<std::string>("old"), ReadFile(out));
    }  // destroyed without a commit
    EXPECT_EQ(std::optional<std::string>("old"), ReadFile(out));
    EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
  }
}

// Once prepared, the name is not resolved again: a link swapped in, even
// one that the rule would follow, is replaced itself, its target untouched.
TEST(SafeOutput, LinkSwappedInAfterPreparationIsReplacedNotFollowed) {
  Tree tree;
  const fs::path out = tree.root / "shared/out";
  WriteFile(out, "old");
  SafeOutput output;
  ASSERT_EQ(Prepared::Ready, output.Prepare(out.string(), kPrefix));
  fs::remove(out);
  Link("../private/secret", out, kOther);
  ASSERT_TRUE(output.Commit(kNew));
  EXPECT_EQ(std::optional<std::string>("secret"), ReadFile(tree.root / "private/secret"));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out)));
  EXPECT_EQ(std::optional<std::string>(kNew), ReadFile(out));
}

// An abort removes the temporary only: a dangling link given a target
// meanwhile keeps it, and so does the target.
TEST(SafeOutput, AbortAfterTheLinkWasGivenATarget) {
  Tree tree;
  const fs::path out = tree.root / "open/out";
  Link("made", out);
  SafeOutput output;
  ASSERT_EQ(Prepared::Ready, output.Prepare(out.string(), kPrefix));
  WriteFile(tree.root / "open/made", "theirs");
  output.Abort();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out)));
  EXPECT_EQ(std::optional<std::string>("theirs"), ReadFile(tree.root / "open/made"));
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
}

// The directory is held from the preparation: renamed away, the output
// follows it.
TEST(SafeOutput, DirectoryRenamedAfterPreparation) {
  Tree tree;
  fs::create_directory(tree.root / "open/sub");
  SafeOutput output;
  ASSERT_EQ(Prepared::Ready, output.Prepare((tree.root / "open/sub/out").string(), kPrefix));
  fs::rename(tree.root / "open/sub", tree.root / "open/moved");
  Link("../private", tree.root / "open/sub", kOther);
  ASSERT_TRUE(output.Commit(kNew));
  EXPECT_EQ(std::optional<std::string>(kNew), ReadFile(tree.root / "open/moved/out"));
  EXPECT_FALSE(fs::exists(tree.root / "private/out"));
}

struct AttributeCase {
  std::string name;
  mode_t old_mode;
  uid_t old_owner;
  gid_t old_group;
  bool unprivileged;
  mode_t mode;  // the new file's
  uid_t owner;
  gid_t group;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

const AttributeCase kAttributeCases[] = {
    {"ModeKept", 0640, 0, 0, false, 0640, 0, 0},
    {"OddModeKept", 0407, 0, 0, false, 0407, 0, 0},
    {"SetuidSetgidStickyDropped", 07755, 0, 0, false, 0755, 0, 0},
    {"OwnerAndGroupKeptByRoot", 0640, kOther, kOther + 1, false, 0640, kOther, kOther + 1},
    {"GroupAloneKeptByRoot", 0640, 0, kNobody, false, 0640, 0, kNobody},
    {"NobodysOwnFile", 0600, kNobody, kNobody, true, 0600, kNobody, kNobody},
    // Not allowed to give the file to its owner: it becomes the caller's.
    {"OthersWritableFileBecomesTheCallers", 0666, kOther, kOther, true, 0666, kNobody, kNobody},
};

class Attributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, KeptAsTheCallerMay) {
  const AttributeCase& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "files of other users: run as root";
  Tree tree;
  const fs::path out = tree.root / "open/out";
  WriteFile(out, "old");
  chown(out.c_str(), c.old_owner, c.old_group);
  chmod(out.c_str(), c.old_mode);
  Outcome run = InChild(c.unprivileged, [&] { return PrepareAndCommit(out); });
  ASSERT_EQ("Ready:ok", run.out);
  struct stat st;
  ASSERT_EQ(0, stat(out.c_str(), &st));
  EXPECT_EQ(c.mode, st.st_mode & 07777);
  EXPECT_EQ(c.owner, st.st_uid);
  EXPECT_EQ(c.group, st.st_gid);
}

INSTANTIATE_TEST_SUITE_P(SafeOutput, Attributes, testing::ValuesIn(kAttributeCases),
                         [](const testing::TestParamInfo<AttributeCase>& info) {
                           return info.param.name;
                         });

// A new file gets the mode of any created file: 0666 less the umask.
TEST(SafeOutput, NewFileModeFollowsTheUmask) {
  for (mode_t mask : {022, 077, 0}) {
    Tree tree;
    const fs::path out = tree.root / "open/out";
    Outcome run = InChild(false, [&] {
      umask(mask);
      return PrepareAndCommit(out);
    });
    ASSERT_EQ("Ready:ok", run.out);
    struct stat st;
    ASSERT_EQ(0, stat(out.c_str(), &st));
    EXPECT_EQ(0666 & ~mask, st.st_mode & 07777) << std::oct << mask;
  }
}

std::string Acl(const fs::path& path) {
  std::vector<char> value(4096);
  ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size());
  return n > 0 ? std::string(value.data(), static_cast<std::size_t>(n)) : std::string();
}

TEST(SafeOutput, AccessAclKept) {
  Tree tree;
  const fs::path out = tree.root / "open/out";
  WriteFile(out, "old", 0640);
  const std::string command = "setfacl -m u:" + std::to_string(kOther) +
                              ":rw,g:" + std::to_string(kOther) + ":r '" + out.string() +
                              "' 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "setfacl is missing or the file system refuses ACLs";
  const std::string before = Acl(out);
  ASSERT_NE("", before);
  Outcome run = InChild(false, [&] { return PrepareAndCommit(out); });
  ASSERT_EQ("Ready:ok", run.out);
  EXPECT_EQ(before, Acl(out));
  EXPECT_EQ(std::optional<std::string>(kNew), ReadFile(out));
}

// A member of the file's group watches the directory (inotify) and tries to
// open for writing every name that appears or changes, while root replaces
// the file 2,000 times. Its ACL gives that group r-- under an rw- mask: the
// group's mode bits are rw-, but no moment lets the group write, neither
// the temporary nor the result.
TEST(SafeOutput, GroupMemberNeverOpensTheTemporaryForWriting) {
  if (!IsRoot()) GTEST_SKIP() << "gives the file to another group: run as root";
  for (common::Temporary temporary : {common::Temporary::Named, common::Temporary::Unnamed}) {
    Tree tree;
    const fs::path dir = tree.root / "open";
    const fs::path out = dir / "out";
    WriteFile(out, "old", 0640);
    chown(out.c_str(), 0, kNobody);
    const std::string command = "setfacl -m u:" + std::to_string(kOther) + ":rw,g::r,m::rw '" +
                                out.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
      GTEST_SKIP() << "setfacl is missing or the file system refuses ACLs";
    const std::string acl = Acl(out);
    struct stat before;
    ASSERT_EQ(0, stat(out.c_str(), &before));
    ASSERT_EQ(0660u, before.st_mode & 0777);  // the mask shows as the group's bits

    int stop[2], report[2], ready[2];
    ASSERT_EQ(0, pipe(stop));
    ASSERT_EQ(0, pipe(report));
    ASSERT_EQ(0, pipe(ready));
    pid_t racer = fork();
    if (racer == 0) {
      close(stop[1]);
      close(report[0]);
      close(ready[0]);
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
      int watch = inotify_init1(IN_CLOEXEC);
      if (watch < 0 ||
          inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0)
        _exit(124);
      close(ready[1]);
      long opened = 0, tries = 0;
      alignas(inotify_event) char events[8192];
      for (;;) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents != 0) break;
        ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(events + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
          if (e->len == 0) continue;
          ++tries;
          int fd = open((dir / e->name).c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
          if (fd >= 0) {
            ++opened;
            close(fd);
          }
        }
      }
      const std::string counts = std::to_string(opened) + " " + std::to_string(tries);
      ssize_t ignored = write(report[1], counts.data(), counts.size());
      (void)ignored;
      _exit(0);
    }
    close(stop[0]);
    close(report[1]);
    close(ready[1]);
    char byte;
    ASSERT_EQ(0, read(ready[0], &byte, 1));  // the watch is in place
    close(ready[0]);
    int committed = 0;
    for (int round = 0; round < 2000; ++round) {
      SafeOutput output;
      if (output.Prepare(out.string(), kPrefix, std::nullopt, temporary) == Prepared::Ready &&
          output.Commit(kNew))
        ++committed;
    }
    close(stop[1]);
    std::string counts;
    char buffer[64];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
      counts.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(racer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long opened = -1, tries = -1;
    std::sscanf(counts.c_str(), "%ld %ld", &opened, &tries);
    EXPECT_EQ(2000, committed);
    EXPECT_EQ(0, opened) << "of " << tries << " tries";
    EXPECT_GT(tries, 0);  // the race was run
    EXPECT_EQ(acl, Acl(out));
    struct stat after;
    ASSERT_EQ(0, stat(out.c_str(), &after));
    EXPECT_EQ(0660u, after.st_mode & 0777);
    EXPECT_EQ(kNobody, after.st_gid);
    EXPECT_EQ(std::optional<std::string>(kNew), ReadFile(out));
    EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
  }
}

// A signal while the output is pending removes the temporary and ends the
// process with that signal; the old file stays as it was. An ignored signal
// stays ignored. A named temporary is removed by every signal whose default
// ends the process; an unnamed one has nothing to remove.
TEST(SafeOutput, SignalsRemoveTheTemporary) {
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                         SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN};
  for (common::Temporary temporary : {common::Temporary::Named, common::Temporary::Unnamed}) {
    for (int sig : signals) {
      for (bool ignored : {false, true}) {
        Tree tree;
        const fs::path out = tree.root / "open/out";
        WriteFile(out, "old");
        Outcome run = InChild(false, [&] {
          if (ignored) signal(sig, SIG_IGN);
          SafeOutput output;
          if (output.Prepare(out.string(), kPrefix, std::nullopt, temporary) != Prepared::Ready)
            return std::string("not ready");
          raise(sig);
          return std::string(output.Commit(kNew) ? "committed" : "failed");
        });
        EXPECT_EQ(ignored ? 0 : sig, run.signal) << strsignal(sig);
        EXPECT_EQ(ignored ? "committed" : "", run.out) << strsignal(sig);
        EXPECT_EQ(std::optional<std::string>(ignored ? kNew : "old"), ReadFile(out))
            << strsignal(sig);
        EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers()) << strsignal(sig);
      }
    }
  }
}

// The handlers are in place only while a named temporary is pending; an
// unnamed one needs none.
TEST(SafeOutput, HandlersRestoredWhenNothingIsPending) {
  Tree tree;
  if (UnnamedFilesIn(tree.root)) {
    Outcome unnamed = InChild(false, [&] {
      SafeOutput a;
      a.Prepare((tree.root / "open/u").string(), kPrefix);
      struct sigaction now;
      sigaction(SIGTERM, nullptr, &now);
      return std::string(now.sa_handler == SIG_DFL ? "default" : "installed");
    });
    EXPECT_EQ("default", unnamed.out);
  }
  Outcome run = InChild(false, [&] {
    {
      SafeOutput a, b;
      a.Prepare((tree.root / "open/a").string(), kPrefix, std::nullopt, common::Temporary::Named);
      b.Prepare((tree.root / "open/b").string(), kPrefix, std::nullopt, common::Temporary::Named);
      a.Commit(kNew);
      struct sigaction now;
      sigaction(SIGTERM, nullptr, &now);
      if (now.sa_handler == SIG_DFL) return std::string("restored too early");
    }
    struct sigaction now;
    sigaction(SIGTERM, nullptr, &now);
    return std::string(now.sa_handler == SIG_DFL ? "default" : "still installed");
  });
  EXPECT_EQ("default", run.out);
  EXPECT_EQ(std::optional<std::string>(kNew), ReadFile(tree.root / "open/a"));
  EXPECT_FALSE(fs::exists(tree.root / "open/b"));
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
}

// A write that fails (here at the file-size limit) leaves the old file and
// no temporary.
TEST(SafeOutput, FailedWriteKeepsTheOldFile) {
  Tree tree;
  const fs::path out = tree.root / "open/out";
  WriteFile(out, "old");
  Outcome run = InChild(false, [&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{2, 2};
    setrlimit(RLIMIT_FSIZE, &limit);
    return PrepareAndCommit(out);
  });
  EXPECT_EQ("Ready:failed", run.out);
  EXPECT_EQ(std::optional<std::string>("old"), ReadFile(out));
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
}

// Bytes that tell one round's old and new content apart from any mix.
std::string Pattern(const std::string& mark, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += mark + std::to_string(bytes.size()) + ";";
  bytes.resize(size);
  return bytes;
}

// The in-place case (a read-only directory, a writable file) as nobody,
// for `rounds` rounds of random old and new sizes; `before_round` sets the
// round's conditions up, `in_child` runs in the writer before it prepares
// and `after_round` clears up. A file is only ever the old bytes or the new
// ones.
struct InPlaceCounts {
  int written = 0;
  int failed = 0;
};
InPlaceCounts InPlaceRounds(
    const fs::path& dir, int rounds, std::size_t max_size,
    const std::function<void(std::size_t old_size, std::size_t new_size)>& before_round,
    const std::function<void(std::size_t new_size)>& in_child,
    const std::function<void()>& after_round = [] {}) {
  InPlaceCounts counts;
  const fs::path out = dir / "out";
  std::mt19937 random(24);
  for (int round = 0; round < rounds; ++round) {
    const std::string old_bytes = Pattern("old" + std::to_string(round) + ":", random() % max_size);
    const std::string new_bytes =
        Pattern("new" + std::to_string(round) + ":", 1 + random() % max_size);
    chmod(dir.c_str(), 0777);
    fs::remove(out);
    WriteFile(out, old_bytes, 0666);
    EXPECT_TRUE(ReadFile(out) == old_bytes) << round << ": the old bytes could not be written";
    chmod(dir.c_str(), 0555);
    before_round(old_bytes.size(), new_bytes.size());
    Outcome run = InChild(true, [&] {
      in_child(new_bytes.size());
      SafeOutput output;
      if (output.Prepare(out.string(), kPrefix) != Prepared::Ready) return std::string("refused");
      if (!output.in_place()) return std::string("not in place");
      return std::string(output.Commit(new_bytes) ? "written" : "failed");
    });
    EXPECT_EQ(0, run.signal) << round;
    const std::optional<std::string> now = ReadFile(out);
    if (run.out == "written") {
      ++counts.written;
      EXPECT_TRUE(now == new_bytes) << round << ": " << now.value_or("?").size() << " bytes";
    } else {
      ++counts.failed;
      EXPECT_EQ("failed", run.out) << round;
      EXPECT_TRUE(now == old_bytes) << round << ": " << now.value_or("?").size() << " bytes";
    }
    after_round();
  }
  chmod(dir.c_str(), 0755);
  return counts;
}

// Past the file-size limit the write in place fails before any byte
// changes, and no SIGXFSZ ends the writer.
TEST(SafeOutput, InPlaceAtTheFileSizeLimitKeepsOldOrNew) {
  if (!IsRoot() || !kora_test::CanRunUnprivileged())
    GTEST_SKIP() << "a read-only directory needs a writer without privileges: run as root";
  Tree tree;
  MakeDir(tree.root / "ro", 0777);
  std::mt19937 random(7);
  rlim_t limit = 0;
  InPlaceCounts counts = InPlaceRounds(
      tree.root / "ro", 200, 8000, [&](std::size_t, std::size_t) { limit = 512 + random() % 8000; },
      [&](std::size_t) {
        rlimit l{limit, limit};
        setrlimit(RLIMIT_FSIZE, &l);
      });
  EXPECT_GT(counts.written, 0);
  EXPECT_GT(counts.failed, 0);
}

// A small file system of its own, mounted while the object lives.
struct SmallDisk {
  fs::path path;
  bool mounted = false;
  explicit SmallDisk(fs::path at) : path(std::move(at)) {
    fs::create_directory(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=128k,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  std::size_t Free() const {
    struct statvfs st;
    return statvfs(path.c_str(), &st) == 0 ? st.f_bavail * st.f_frsize : 0;
  }
};

// On a full disk the write in place fails before any byte changes: the
// room for the new bytes is had first.
TEST(SafeOutput, InPlaceOnAFullDiskKeepsOldOrNew) {
  if (!IsRoot() || !kora_test::CanRunUnprivileged())
    GTEST_SKIP() << "mounts a small file system: run as root";
  Tree tree;
  SmallDisk disk(tree.root / "disk");
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
  MakeDir(disk.path / "ro", 0777);
  std::mt19937 random(11);
  InPlaceCounts counts = InPlaceRounds(
      disk.path / "ro", 200, 40000,
      [&](std::size_t, std::size_t) {
        // The rest of the disk filled to a random part of what is free.
        std::ofstream(disk.path / "fill", std::ios::binary)
            << std::string(random() % (disk.Free() + 1), 'f');
      },
      [](std::size_t) {}, [&] { fs::remove(disk.path / "fill"); });
  EXPECT_GT(counts.written, 0);
  EXPECT_GT(counts.failed, 0);
}

// Another process swaps the output name between a planted link to a secret
// file and a plain file while outputs are prepared and committed there;
// the secret file is never touched.
TEST(SafeOutput, SwappedLinkRaceNeverReachesTheTarget) {
  if (!IsRoot()) GTEST_SKIP() << "plants a link of another user: run as root";
  Tree tree;
  const fs::path out = tree.root / "shared/out";
  kora_test::LinkSwapper swapper(out, "../private/secret", kOther);
  int ready = 0, refused = 0;
  // 400 rounds at least; on a loaded machine one side of the race may not
  // have come up by then, so the rounds go on until both have, within a cap.
  for (int round = 0; round < 400 || ((ready == 0 || refused == 0) && round < 20000); ++round) {
    SafeOutput output;
    if (output.Prepare(out.string(), kPrefix) == Prepared::Ready) {
      ++ready;
      output.Commit(kNew);
    } else {
      ++refused;
    }
  }
  swapper.Stop();
  EXPECT_EQ(std::optional<std::string>("secret"), ReadFile(tree.root / "private/secret"));
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
  EXPECT_GT(refused, 0);  // the race was run
  EXPECT_GT(ready, 0);
}

// An output commits once: before a successful Prepare, after a refused one
// and after a commit (replaced or in place), Commit fails with EBADF and
// changes nothing.
TEST(SafeOutput, CommitOnlyOnceAfterASuccessfulPrepare) {
  Tree tree;
  const fs::path out = tree.root / "open/out";
  WriteFile(out, "old");
  Outcome run = InChild(false, [&] {
    std::string report;
    SafeOutput never;
    report += never.ready() ? "ready " : "idle ";
    report += never.Commit(kNew) ? "committed " : "failed ";
    report += never.error() == EBADF ? "EBADF|" : "other|";
    SafeOutput refused;
    refused.Prepare((tree.root / "nodir/out").string(), kPrefix);
    report += refused.Commit(kNew) ? "committed " : "failed ";
    report += refused.error() == EBADF ? "EBADF|" : "other|";
    SafeOutput once;
    if (once.Prepare(out.string(), kPrefix) != Prepared::Ready) return report + "not ready";
    report += once.Commit("first") ? "committed " : "failed ";
    report += once.ready() ? "ready " : "idle ";
    report += once.Commit(kNew) ? "committed" : "failed";
    return report;
  });
  EXPECT_EQ("idle failed EBADF|failed EBADF|committed idle failed", run.out);
  EXPECT_EQ(std::optional<std::string>("first"), ReadFile(out));
  EXPECT_FALSE(fs::exists(tree.root / "nodir"));
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
}

TEST(SafeOutput, InPlaceCommitsOnce) {
  if (!IsRoot() || !kora_test::CanRunUnprivileged())
    GTEST_SKIP() << "a read-only directory needs a writer without privileges: run as root";
  Tree tree;
  const fs::path dir = tree.root / "ro";
  MakeDir(dir, 0777);
  WriteFile(dir / "out", "old bytes", 0666);
  chmod(dir.c_str(), 0555);
  Outcome run = InChild(true, [&] {
    SafeOutput output;
    if (output.Prepare((dir / "out").string(), kPrefix) != Prepared::Ready || !output.in_place())
      return std::string("not in place");
    std::string report = output.Commit("first") ? "committed " : "failed ";
    report += output.ready() ? "ready " : "idle ";
    report += output.in_place() ? "in place " : "done ";
    return report + (output.Commit(kNew) ? "committed" : "failed");
  });
  chmod(dir.c_str(), 0755);
  EXPECT_EQ("committed idle done failed", run.out);
  EXPECT_EQ(std::optional<std::string>("first"), ReadFile(dir / "out"));
}

// 32 named temporaries may be pending at once; the 33rd output is refused
// (ENFILE) without a file, and one slot freed lets the next through. The
// handlers leave with the last pending temporary, committed or aborted.
TEST(SafeOutput, ThirtyThreePendingOutputs) {
  Tree tree;
  Outcome run = InChild(false, [&] {
    std::vector<SafeOutput> outputs(33);
    std::string report;
    for (int i = 0; i < 33; ++i) {
      const std::string path = (tree.root / "open" / ("o" + std::to_string(i))).string();
      if (outputs[i].Prepare(path, kPrefix, std::nullopt, common::Temporary::Named) !=
          Prepared::Ready) {
        report += std::to_string(i) + (outputs[i].error() == ENFILE ? " ENFILE " : " other ");
      }
    }
    outputs[0].Abort();
    const std::string again = (tree.root / "open/again").string();
    report += outputs[0].Prepare(again, kPrefix, std::nullopt, common::Temporary::Named) ==
                      Prepared::Ready
                  ? "again "
                  : "still full ";
    for (int i = 1; i < 32; ++i) outputs[i].Abort();
    struct sigaction now;
    sigaction(SIGTERM, nullptr, &now);
    report += now.sa_handler == SIG_DFL ? "early " : "held ";
    report += outputs[0].Commit(kNew) ? "committed " : "failed ";
    sigaction(SIGTERM, nullptr, &now);
    return report + (now.sa_handler == SIG_DFL ? "default" : "still installed");
  });
  EXPECT_EQ("32 ENFILE again held committed default", run.out);
  EXPECT_EQ(std::optional<std::string>(kNew), ReadFile(tree.root / "open/again"));
  EXPECT_FALSE(fs::exists(tree.root / "open/o32"));
  EXPECT_EQ(std::vector<std::string>{}, tree.Leftovers());
}

}  // namespace
