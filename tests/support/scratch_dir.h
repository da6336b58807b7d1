// SPDX-License-Identifier: MIT
// A fresh directory for one test's files, removed with everything in it
// (whatever its permissions) when the object goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kora_test {

class ScratchDir {
 public:
  // Owner: only this user may enter (the default). Everyone: the directory
  // and every directory above it can be searched by other users, so that a
  // child run as an unprivileged user reaches it; it is made under the
  // temporary directory, or under /tmp when that one lies below a directory
  // others cannot enter.
  enum class Reach { Owner, Everyone };

  explicit ScratchDir(Reach reach = Reach::Owner);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes `bytes` to `name` below the directory, making its directories.
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of `name`, or none when it cannot be read.
  std::optional<std::string> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

  std::filesystem::path path;
};

// Whether other users can reach `dir`: it and every directory above it are
// searchable by them.
bool ReachableByEveryone(const std::filesystem::path& dir);

// One scratch directory for the whole test process, made at first use and
// removed when the process ends, for helpers that need a place for files.
const ScratchDir& ProcessScratchDir();

}  // namespace kora_test
