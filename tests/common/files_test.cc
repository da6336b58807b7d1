// SPDX-License-Identifier: MIT
// Reading, directory listing and the case-insensitive name lookup.
#include "common/files.h"
#include "support/scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace common {
namespace {

// A descriptor left non-blocking is waited for, not taken for the end.
TEST(ReadSome, WaitsOnANonBlockingDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The read end alone is non-blocking, its other flags kept; a plain read there fails with EAGAIN
  // while the pipe is empty and the writer still open.
  ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "abc", 3), 3);
    // Keeps the pipe empty but open after "abc", so the second ReadSome has to wait again and
    // returns 0 only once the write end closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(ends[1]);
  });
  char buffer[16];
  EXPECT_EQ(ReadSome(ends[0], buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(ReadSome(ends[0], buffer, sizeof buffer), 0);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(ReadSome(ends[0], buffer, sizeof buffer), -1);  // closed: an error, no wait
}


namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The count includes the descriptor the iteration itself holds; it is in both counts compared, so
// it cancels out.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(ListDirectory, NamesInByteOrderWithoutDotEntries) {
  kora_test::ScratchDir scratch;
  // Each temporary stream creates an empty file and closes it at once. In bytes '.' (0x2E) < 'B'
  // (0x42) < 'a' (0x61).
  for (const char* name : {"b", "B", "a.txt", ".hidden"}) std::ofstream(scratch.path / name);
  fs::create_directory(scratch.path / "sub");
  EXPECT_EQ((Names{".hidden", "B", "a.txt", "b", "sub"}), ListDirectory(scratch.path));
  EXPECT_EQ(Names{}, ListDirectory((scratch.path / "missing").string()));
  // A regular file gives an empty list, as a missing path does.
  EXPECT_EQ(Names{}, ListDirectory((scratch.path / "b").string()));
}

TEST(ListDirectory, LeavesNoDescriptorOpen) {
  kora_test::ScratchDir scratch;
  std::ofstream(scratch.path / "x");
  const int before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) ListDirectory(scratch.path);
  EXPECT_EQ(before, OpenDescriptors());
}

TEST(PickIgnoringCase, ExactNameFirstThenTheFirstInByteOrder) {
  struct Case {
    Names names;
    std::string wanted;
    // Empty when no name matches.
    std::string picked;
  };
  // Without an exact name "KEYS.KRS" wins, as 'E' (0x45) sorts before 'e' (0x65). \xC4 and \xE4
  // differ by 0x20, just as 'A' and 'a' do, yet must not match.
  const Case cases[] = {
      {{"KEYS.KRS", "Keys.krs", "keys.krs"}, "keys.krs", "keys.krs"},
      {{"KEYS.KRS", "Keys.krs"}, "keys.krs", "KEYS.KRS"},
      {{"KEYS.KRB", "keys.krsx"}, "keys.krs", ""},
      {{}, "keys.krs", ""},
      {{"\xC4.KRS"}, "\xE4.krs", ""},  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(c.picked, PickIgnoringCase(c.names, c.wanted)) << c.wanted;
}

}  // namespace
}  // namespace common
