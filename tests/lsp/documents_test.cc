// SPDX-License-Identifier: MIT
#include "documents.h"

#include <gtest/gtest.h>

#include <random>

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

// An index that follows an edit answers every offset and every position
// as one built for the edited text: the edits that only move lines and the
// ones that make or break a line, a "\r\n" pair split or joined included.
TEST(LineIndex, FollowsAnEditAsIfBuiltAgain) {
  struct Case {
    const char* text;
    std::uint32_t start;
    std::uint32_t end;
    const char* inserted;
  };
  const Case cases[] = {
      {"ab\ncd\nef", 0, 1, "x"},          // same size, first line
      {"ab\ncd\nef", 4, 4, "xyz"},        // grows a middle line
      {"ab\ncd\nef", 3, 5, ""},           // a line emptied
      {"ab\ncd\nef", 8, 8, "\xE2\x82\xAC"},  // a wide character at the end
      {"ab\ncd\nef", 1, 4, "q"},          // a break taken out
      {"ab\ncd\nef", 1, 1, "\n"},         // a break put in
      {"ab\r\ncd", 3, 3, "x"},            // between "\r" and "\n"
      {"ab\rx\ncd", 3, 4, ""},           // a lone "\r" and a "\n" become a pair
      {"ab\r", 3, 3, "x"},                // after a "\r" that ends the text
      {"ab\r\n", 2, 2, "y"},              // before the pair
      {"\xC3\xA9\ncd", 0, 2, "e"},         // a wide character taken out
      {"", 0, 0, "abc"},
  };
  for (const Case& c : cases) {
    const std::string before = c.text;
    LineIndex lines(before);
    const bool breaks = lines.BreaksIn(c.start, c.end);
    std::string after = before;
    after.replace(c.start, c.end - c.start, c.inserted);
    lines.Follow(after, c.start, c.end, c.inserted, breaks);
    const LineIndex fresh(after);
    ASSERT_EQ(lines.LineCount(), fresh.LineCount()) << c.text;
    for (std::uint32_t offset = 0; offset <= after.size(); ++offset) {
      const Position got = lines.PositionOf(offset);
      const Position want = fresh.PositionOf(offset);
      EXPECT_EQ(got.line, want.line) << c.text << " at " << offset;
      EXPECT_EQ(got.character, want.character) << c.text << " at " << offset;
    }
    for (std::uint32_t line = 0; line <= fresh.LineCount(); ++line) {
      for (std::uint32_t column = 0; column < 6; ++column)
        EXPECT_EQ(lines.OffsetOf(Position{line, column}), fresh.OffsetOf(Position{line, column}))
            << c.text << " at " << line << ":" << column;
    }
  }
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

std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\r') out += "\\r";
    else if (ch == '\n') out += "\\n";
    else if (static_cast<unsigned char>(ch) >= 0x80) out += "\\x" + std::to_string(static_cast<unsigned char>(ch));
    else out += ch;
  }
  return out;
}

// The changes applied one by one, each through its own line index.
std::string OneByOne(std::string text, const std::vector<TextChange>& changes) {
  for (const TextChange& change : changes) ApplyChange(text, change);
  return text;
}

// Random edits in the three orders an editor may send them, over texts with
// every kind of line break and multi-byte characters: the one-pass result
// is the one-by-one result.
TEST(ApplyChanges, GivesWhatTheChangesOneByOneGive) {
  std::mt19937 random(23);
  const char* pieces[] = {"a", "bc", "\n", "\r\n", "\r", "\xC3\xA9", "\xF0\x9D\x84\x9E", ";"};
  const auto piece_text = [&](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += pieces[random() % std::size(pieces)];
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = piece_text(static_cast<int>(random() % 30));
    const LineIndex lines(text);
    const int order = round % 3;  // forward, backward, anywhere
    std::vector<TextChange> changes;
    Position at{0, 0};
    Position last{lines.LineCount(), 0};
    for (int n = static_cast<int>(random() % 6); n > 0; --n) {
      TextChange change;
      change.has_range = true;
      const auto some = [&]() {
        return Position{static_cast<std::uint32_t>(random() % (lines.LineCount() + 1)),
                        static_cast<std::uint32_t>(random() % 5)};
      };
      Position a = some();
      Position b = some();
      if (b.line < a.line || (b.line == a.line && b.character < a.character)) std::swap(a, b);
      if (order == 0) {  // each after the last: positions from the last one's end on
        a = Position{at.line + a.line % 2, a.line % 2 ? a.character : at.character + a.character};
        b = Position{a.line + b.line % 2, b.line % 2 ? b.character : a.character + b.character % 3};
      } else if (order == 1) {  // each before the last
        b = Position{std::min(b.line, last.line), b.line < last.line ? b.character : 0};
        if (b.line < a.line || (b.line == a.line && b.character < a.character)) a = b;
        last = a;
      }
      change.start = a;
      change.end = round % 50 == 0 ? Position{0, 0} : b;  // now and then a reversed range
      change.text = piece_text(static_cast<int>(random() % 3));
      at = change.end;
      changes.push_back(change);
    }
    std::string one_pass = text;
    ApplyChanges(one_pass, changes);
    std::string described;
    for (const TextChange& c : changes) {
      described += "(" + std::to_string(c.start.line) + "," + std::to_string(c.start.character) +
                   ")-(" + std::to_string(c.end.line) + "," + std::to_string(c.end.character) +
                   ") " + std::to_string(c.text.size()) + " bytes; ";
    }
    ASSERT_EQ(OneByOne(text, changes), one_pass) << "round " << round << ": " << described << " on " << Escaped(text);
  }
}

// A rename's 20,000 edits on a 4 MB document, in either direction: one
// pass over the text, not one line index for each edit.
TEST(ApplyChanges, ManyEditsInOneDirectionTakeOnePass) {
  const std::string line = "a : OldName; /* a line of some length, as scripts have */\n";
  std::string text;
  while (text.size() + line.size() <= 4'000'000) text += line;
  const std::uint32_t count = 20'000;
  std::vector<TextChange> forward;
  std::vector<TextChange> backward;
  for (std::uint32_t i = 0; i < count; ++i) {
    forward.push_back(TextChange{true, {i * 3, 4}, {i * 3, 11}, "New"});
    backward.push_back(TextChange{true, {(count - 1 - i) * 3, 4}, {(count - 1 - i) * 3, 11}, "New"});
  }
  std::string expected;
  const std::string renamed = "a : New; /* a line of some length, as scripts have */\n";
  for (std::size_t at = 0, n = 0; at < text.size(); at += line.size(), ++n)
    expected += n % 3 == 0 && n / 3 < count ? renamed : line;
  for (const auto* changes : {&forward, &backward}) {
    std::string edited = text;
    const ChangeOutcome outcome = ApplyChanges(edited, *changes);
    EXPECT_TRUE(outcome.all_applied);
    EXPECT_EQ(outcome.passes, 1u);
    EXPECT_TRUE(edited == expected);
  }
}

}  // namespace
}  // namespace lsp
