// SPDX-License-Identifier: MIT
#include "documents.h"

#include <gtest/gtest.h>

namespace lsp {
namespace {

// "é" is 2 bytes and one UTF-16 unit, "€" 3 bytes and one unit, "𝄞" 4
// bytes and two units (a surrogate pair).
struct PositionCase {
  const char* text;
  Position position;
  std::uint32_t offset;  // what the position stands for
  Position back;         // the position of that offset
};

const PositionCase kPositionCases[] = {
    {"ab\ncd", {0, 0}, 0, {0, 0}},
    {"ab\ncd", {1, 1}, 4, {1, 1}},
    {"ab\ncd", {0, 2}, 2, {0, 2}},    // the end of a line
    {"ab\ncd", {0, 9}, 2, {0, 2}},    // past the end: the line's end
    {"ab\ncd", {7, 0}, 5, {1, 2}},    // past the last line: the text's end
    {"ab\r\ncd", {0, 5}, 2, {0, 2}},  // the line break is not the line's
    {"ab\r\ncd", {1, 0}, 4, {1, 0}},
    {"a\rb", {1, 0}, 2, {1, 0}},               // a lone carriage return breaks a line
    {"a\r", {1, 0}, 2, {1, 0}},                // also at the very end
    {"a\r\r\nb", {2, 0}, 4, {2, 0}},           // a lone one before a pair
    {"\xC3\xA9x", {0, 1}, 2, {0, 1}},          // é
    {"\xE2\x82\xACx", {0, 1}, 3, {0, 1}},      // €
    {"\xF0\x9D\x84\x9Ex", {0, 2}, 4, {0, 2}},  // 𝄞
    {"\xF0\x9D\x84\x9Ex", {0, 1}, 0, {0, 0}},  // inside the pair: its start
    {"\xF0\x9D\x84\x9Ex", {0, 3}, 5, {0, 3}},
    {"\xFF\xFEx", {0, 2}, 2, {0, 2}},  // bytes that are no UTF-8 count one unit each
    {"\xC3", {0, 1}, 1, {0, 1}},       // a sequence cut short
    {"", {0, 0}, 0, {0, 0}},
    {"a\n", {1, 0}, 2, {1, 0}},  // the empty last line
};

TEST(LineIndex, MapsPositionsAndOffsets) {
  for (const PositionCase& c : kPositionCases) {
    const LineIndex lines(c.text);
    EXPECT_EQ(lines.OffsetOf(c.position), c.offset)
        << c.text << " " << c.position.line << ":" << c.position.character;
    const Position back = lines.PositionOf(c.offset);
    EXPECT_EQ(back.line, c.back.line) << c.text << " @" << c.offset;
    EXPECT_EQ(back.character, c.back.character) << c.text << " @" << c.offset;
  }
}

TEST(LineIndex, AnOffsetInsideACharacterIsItsStart) {
  const LineIndex lines("x\xE2\x82\xAC");
  EXPECT_EQ(lines.PositionOf(2).character, 1u);
  EXPECT_EQ(lines.PositionOf(4).character, 2u);
}

TEST(LineIndex, AnswersInAnyOrderAsWhenAskedAlone) {
  // One index answers many questions (it resumes along a line); each answer
  // must be what a fresh index gives.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9Ex\n\xC3\xA9z\xE2\x82\xAC";
  const LineIndex shared(text);
  const std::uint32_t order[] = {0, 3, 1, 6, 12, 2, 11, 14, 13, 17, 7, 0, 16, 10};
  for (std::uint32_t offset : order) {
    const Position got = shared.PositionOf(offset);
    const Position alone = LineIndex(text).PositionOf(offset);
    EXPECT_EQ(got.line, alone.line) << offset;
    EXPECT_EQ(got.character, alone.character) << offset;
  }
  EXPECT_EQ(shared.PositionOf(10).character, 5u);  // a, é, €, two units of 𝄞
}

struct ChangeCase {
  const char* name;
  std::string before;
  TextChange change;
  std::string after;
};

const ChangeCase kChangeCases[] = {
    {"whole text", "abc", {false, {}, {}, "xyz"}, "xyz"},
    {"insert at a line's end", "ab\ncd\n", {true, {0, 2}, {0, 2}, "X"}, "abX\ncd\n"},
    {"join two lines", "ab\ncd\n", {true, {0, 2}, {1, 0}, ""}, "abcd\n"},
    {"split a line", "abcd", {true, {0, 2}, {0, 2}, "\n"}, "ab\ncd"},
    {"insert at the text's end", "ab\n", {true, {1, 0}, {1, 0}, "c"}, "ab\nc"},
    {"a column past the end is the line's end", "ab\ncd", {true, {0, 40}, {0, 40}, "!"}, "ab!\ncd"},
    {"a line past the end is the text's end", "ab", {true, {5, 0}, {5, 3}, "!"}, "ab!"},
    {"behind a two-byte character", "\xC3\xA9\n", {true, {0, 1}, {0, 1}, "x"}, "\xC3\xA9x\n"},
    {"replace a three-byte character",
     "a\xE2\x82\xAC"
     "b",
     {true, {0, 1}, {0, 2}, "E"},
     "aEb"},
    {"replace a surrogate pair",
     "a\xF0\x9D\x84\x9E"
     "b",
     {true, {0, 1}, {0, 3}, "G"},
     "aGb"},
    {"insert a multi-byte character",
     "ab",
     {true, {0, 1}, {0, 1}, "\xC3\xA9"},
     "a\xC3\xA9"
     "b"},
    {"at a carriage-return line end", "ab\r\ncd", {true, {0, 2}, {0, 2}, "X"}, "abX\r\ncd"},
    {"remove a carriage-return line break", "ab\r\ncd", {true, {0, 2}, {1, 0}, ""}, "abcd"},
};

TEST(ApplyChange, EditsTheText) {
  for (const ChangeCase& c : kChangeCases) {
    std::string text = c.before;
    EXPECT_TRUE(ApplyChange(text, c.change)) << c.name;
    EXPECT_EQ(text, c.after) << c.name;
  }
}

TEST(ApplyChange, ARangeThatEndsBeforeItStartsChangesNothing) {
  std::string text = "ab\ncd";
  EXPECT_FALSE(ApplyChange(text, TextChange{true, {1, 1}, {0, 1}, "x"}));
  EXPECT_EQ(text, "ab\ncd");
}

}  // namespace
}  // namespace lsp
