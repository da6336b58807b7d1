// SPDX-License-Identifier: MIT
#include "support/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kora_test {

namespace fs = std::filesystem;

namespace {

// Creates a uniquely named directory for a test and deletes it with its contents when the object
// goes. BaseFor picks where it is made, using ReachableByEveryone when other users must get in,
// and the destructor restores the owner's permissions before it removes the tree.
constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec;

fs::path BaseFor(ScratchDir::Reach reach) {
  std::error_code ignored;
  fs::path base = fs::temp_directory_path(ignored);
  if (base.empty()) base = "/tmp";
  // A private temporary directory would shut other users out, however open the new directory is.
  if (reach == ScratchDir::Reach::Everyone && !ReachableByEveryone(base)) base = "/tmp";
  return base;
}

// Gives the owner back every permission that removing the tree needs.
void OpenForRemoval(const fs::path& dir) {
  std::error_code ignored;
  // Comes before the listing, which itself needs these permissions.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  // symlink_status does not follow links, so directories outside the tree keep their permissions.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ignored))
    if (fs::is_directory(entry.symlink_status(ignored))) OpenForRemoval(entry.path());
}

}  // namespace

bool ReachableByEveryone(const fs::path& dir) {
  std::error_code error;
  // Links are resolved first, so the walk up to the root checks the real parents.
  fs::path at = fs::canonical(dir, error);
  if (error) return false;
  for (;; at = at.parent_path()) {
    struct stat info;
    if (stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (at == at.root_path()) return true;
  }
}

ScratchDir::ScratchDir(Reach reach) {
  std::string pattern = (BaseFor(reach) / "kora_test_XXXXXX").string();
  // mkdtemp writes the final name into pattern and gives access to the owner only.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path = pattern;
  if (reach == Reach::Everyone) fs::permissions(path, kOpenToAll);
}

ScratchDir::~ScratchDir() {
  // A test may have taken away the permissions that removing needs.
  OpenForRemoval(path);
  // Errors are dropped, since a destructor must not throw.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::error_code ignored;
  fs::create_directories((path / name).parent_path(), ignored);
  std::ofstream(path / name, std::ios::binary) << bytes;
}

std::optional<std::string> ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScratchDir::Exists(const std::string& name) const { return fs::exists(path / name); }

const ScratchDir& ProcessScratchDir() {
  static const ScratchDir dir;
  return dir;
}

}  // namespace kora_test
