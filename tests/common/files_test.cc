// SPDX-License-Identifier: MIT
// Directory listing and the case-insensitive name lookup.
#include "common/files.h"
#include "support/scratch_dir.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(ListDirectory, NamesInByteOrderWithoutDotEntries) {
  kora_test::ScratchDir scratch;
  for (const char* name : {"b", "B", "a.txt", ".hidden"}) std::ofstream(scratch.path / name);
  fs::create_directory(scratch.path / "sub");
  EXPECT_EQ((Names{".hidden", "B", "a.txt", "b", "sub"}), common::ListDirectory(scratch.path));
  EXPECT_EQ(Names{}, common::ListDirectory((scratch.path / "missing").string()));
  EXPECT_EQ(Names{}, common::ListDirectory((scratch.path / "b").string()));
}

TEST(ListDirectory, LeavesNoDescriptorOpen) {
  kora_test::ScratchDir scratch;
  std::ofstream(scratch.path / "x");
  const int before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) common::ListDirectory(scratch.path);
  EXPECT_EQ(before, OpenDescriptors());
}

TEST(PickIgnoringCase, ExactNameFirstThenTheFirstInByteOrder) {
  struct Case {
    Names names;
    std::string wanted;
    std::string picked;
  };
  const Case cases[] = {
      {{"KEYS.KRS", "Keys.krs", "keys.krs"}, "keys.krs", "keys.krs"},
      {{"KEYS.KRS", "Keys.krs"}, "keys.krs", "KEYS.KRS"},
      {{"KEYS.KRB", "keys.krsx"}, "keys.krs", ""},
      {{}, "keys.krs", ""},
      {{"\xC4.KRS"}, "\xE4.krs", ""},  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(c.picked, common::PickIgnoringCase(c.names, c.wanted)) << c.wanted;
}

}  // namespace
