// SPDX-License-Identifier: MIT
// ForEachByte reads a line sixteen bytes at a time and the last sixteen
// again; these hold it to a scan byte by byte at every length and every
// placement of the bytes sought, so that a position is neither missed,
// reported twice nor read outside the line.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records.h"

namespace filters {
namespace {

TEST(ForEachByte, FindsEveryPositionOnceInOrder) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int round = 0; round < 40; ++round) {
      // Exactly the line's bytes on the heap: ASan sees a read past them.
      std::vector<char> line(length);
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < length; ++i) {
        line[i] = random() % 4 == 0 ? ':' : 'a';
        if (line[i] == ':') expected.push_back(i);
      }
      std::vector<std::size_t> seen;
      const char* begin = line.data();
      EXPECT_FALSE(ForEachByte(begin, begin + length, ':', [&](const char* at) {
        seen.push_back(static_cast<std::size_t>(at - begin));
        return false;
      }));
      ASSERT_EQ(expected, seen) << "length " << length;
      const char* first = FirstByte(begin, begin + length, ':');
      ASSERT_EQ(expected.empty() ? nullptr : begin + expected[0], first) << "length " << length;
    }
  }
}

TEST(ForEachByte, StopsWhereTheCallSaysSo) {
  const std::string line = "a:b:c:d:e:f:g:h:i:j:k:l:m:n:o:p:q:r:s";
  for (std::size_t stop = 0; stop < 18; ++stop) {
    std::size_t calls = 0;
    EXPECT_TRUE(ForEachByte(line.data(), line.data() + line.size(), ':',
                            [&](const char*) { return calls++ == stop; }));
    EXPECT_EQ(stop + 1, calls);
  }
}

}  // namespace
}  // namespace filters
