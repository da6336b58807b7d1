// SPDX-License-Identifier: MIT
// ForEachByte and FindTwoBytes read a line sixteen bytes at a time and the
// last sixteen again, CopyShort copies with overlapping words; these hold
// them to byte-by-byte work at every length and every placement of the
// bytes sought, so that a position is neither missed, reported twice nor
// read outside what may be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

TEST(FindTwoBytes, MarksEveryPositionOfBothBytes) {
  std::mt19937 random(11);
  const char alphabet[] = {':', ' ', 'a', '\0'};
  for (std::size_t length = 0; length <= 64; ++length) {
    for (int round = 0; round < 40; ++round) {
      // The line's bytes and what follows up to sixteen from its start, as
      // the frame guarantees, and not one byte more: ASan sees a read past.
      std::vector<char> line(std::max<std::size_t>(length, 16));
      for (char& c : line) c = alphabet[random() % 4];
      std::uint64_t colons_seen = 0;
      std::uint64_t spaces_seen = 0;
      std::uint64_t colons = 0;
      std::uint64_t spaces = 0;
      for (std::size_t i = 0; i < length; ++i) {
        colons |= std::uint64_t{line[i] == ':'} << i;
        spaces |= std::uint64_t{line[i] == ' '} << i;
      }
      FindTwoBytes(line.data(), length, ':', ' ', colons_seen, spaces_seen);
      ASSERT_EQ(colons, colons_seen) << "length " << length;
      ASSERT_EQ(spaces, spaces_seen) << "length " << length;
    }
  }
}

TEST(CopyShort, CopiesExactlyTheBytesAtEveryLength) {
  std::mt19937 random(5);
  for (std::size_t length = 0; length <= kLineLimit + 1; ++length) {
    std::vector<char> from(length);
    for (char& c : from) c = static_cast<char>(random());
    // A target one byte longer on each side shows a store outside.
    std::vector<char> to(length + 2, '#');
    CopyShort(to.data() + 1, from.data(), length);
    ASSERT_EQ(std::string(from.begin(), from.end()), std::string(to.begin() + 1, to.end() - 1))
        << "length " << length;
    ASSERT_EQ('#', to.front());
    ASSERT_EQ('#', to.back());
  }
}

TEST(StartsWith, WholePrefixInsideTheLength) {
  const std::string line = "Error dialog.rc";
  const char* begin = line.data();
  EXPECT_TRUE(StartsWith(begin, begin + line.size(), "Error"));
  EXPECT_TRUE(StartsWith(begin, begin + 5, "Error"));
  EXPECT_FALSE(StartsWith(begin, begin + 4, "Error"));  // the prefix longer than the line
  EXPECT_FALSE(StartsWith(begin, begin + line.size(), "Errors"));
  EXPECT_FALSE(StartsWith(begin, begin + line.size(), "error"));  // case distinct
  EXPECT_TRUE(StartsWith(begin, begin, ""));
}

}  // namespace
}  // namespace filters
