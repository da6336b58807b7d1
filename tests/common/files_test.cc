// SPDX-License-Identifier: MIT
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace common {
namespace {

// A descriptor left non-blocking is waited for, not taken for the end.
TEST(ReadSome, WaitsOnANonBlockingDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "abc", 3), 3);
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

}  // namespace
}  // namespace common
