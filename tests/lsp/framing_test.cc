// SPDX-License-Identifier: MIT
#include "framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lsp {
namespace {

// What a reader makes of a byte stream: each body, or "!" for a broken
// header that was dropped.
std::vector<std::string> Cut(const std::string& stream, std::size_t piece) {
  FrameReader reader;
  std::vector<std::string> out;
  std::string body;
  std::string problem;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Feed(std::string_view(stream).substr(at, piece));
    for (;;) {
      const FrameStatus status = reader.Next(body, problem);
      if (status == FrameStatus::kNeedMore) break;
      out.push_back(status == FrameStatus::kMessage ? body : "!");
    }
  }
  return out;
}

struct FramingCase {
  const char* name;
  std::string stream;
  std::vector<std::string> expected;
};

const std::string kGood = "Content-Length: 2\r\n\r\n{}";

const FramingCase kFramingCases[] = {
    {"one message", kGood, {"{}"}},
    {"two messages back to back", kGood + "Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
    {"other headers are ignored",
     "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\n{}",
     {"{}"}},
    {"the header name in any case, blanks around the value",
     "content-LENGTH:   2 \r\n\r\n{}",
     {"{}"}},
    {"an empty body", "Content-Length: 0\r\n\r\n" + kGood, {"", "{}"}},
    {"a body holding a header's bytes",
     "Content-Length: 4\r\n\r\n\r\n\r\n" + kGood,
     {"\r\n\r\n", "{}"}},
    {"no Content-Length: dropped with its body, the next message is read",
     "Content-Type: x\r\n\r\n{\"a\":1}" + kGood,
     {"!", "{}"}},
    {"a length that is no number", "Content-Length: two\r\n\r\n{}" + kGood, {"!", "{}"}},
    {"a negative length", "Content-Length: -2\r\n\r\n{}" + kGood, {"!", "{}"}},
    // The body of a length too large is skipped: a message inside it is
    // not taken.
    {"a length too large to take", "Content-Length: 999999999\r\n\r\n" + kGood, {"!"}},
    {"a length of more digits than a count holds",
     "Content-Length: 123456789012345678901234567890\r\n\r\n" + kGood,
     {"!"}},
    {"noise before a length too large",
     "garbage\r\nContent-Length: 67108865\r\n\r\n" + kGood,
     {"!", "!"}},
    {"two lengths that differ",
     "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" + kGood,
     {"!", "{}"}},
    {"a header line without a colon", "Content-Length 2\r\n\r\n{}" + kGood, {"!", "{}"}},
    {"noise before a good header", "garbage\r\n" + kGood, {"!", "{}"}},
    {"noise on the header's own line", "xyzContent-Length: 2\r\n\r\n{}", {"!", "{}"}},
    {"a header block that never ends", std::string(9000, 'x') + kGood, {"!", "{}"}},
};

TEST(Framing, CutsStreamsIntoBodies) {
  for (const FramingCase& c : kFramingCases) {
    // Whole, and byte by byte: the result may not depend on how it arrives.
    EXPECT_EQ(Cut(c.stream, c.stream.size()), c.expected) << c.name;
    EXPECT_EQ(Cut(c.stream, 1), c.expected) << c.name << " (byte by byte)";
  }
}

TEST(Framing, WaitsForTheWholeBody) {
  FrameReader reader;
  std::string body;
  std::string problem;
  reader.Feed("Content-Length: 10\r\n\r\n12345");
  EXPECT_EQ(reader.Next(body, problem), FrameStatus::kNeedMore);
  reader.Feed("67890");
  EXPECT_EQ(reader.Next(body, problem), FrameStatus::kMessage);
  EXPECT_EQ(body, "1234567890");
  EXPECT_EQ(reader.Pending(), 0u);
}

// A body one byte over the limit, full of messages, is skipped as it
// comes, never held; the message after it is read. A body at the limit is
// taken.
TEST(Framing, ABodyOverTheLimitIsSkippedUnread) {
  for (const std::size_t size : {kMaxBodyBytes + 1, kMaxBodyBytes}) {
    std::string stream = "Content-Length: " + std::to_string(size) + "\r\n\r\n";
    while (stream.size() < size) stream += kGood;
    stream.resize(size + stream.find("\r\n\r\n") + 4, ' ');
    stream += kGood;
    FrameReader reader;
    std::vector<std::string> out;
    std::string body;
    std::string problem;
    std::size_t most_held = 0;
    for (std::size_t at = 0; at < stream.size(); at += 65536) {
      reader.Feed(std::string_view(stream).substr(at, 65536));
      most_held = std::max(most_held, reader.Pending());
      for (FrameStatus status; (status = reader.Next(body, problem)) != FrameStatus::kNeedMore;)
        out.push_back(status == FrameStatus::kMessage ? std::to_string(body.size()) : "!");
    }
    if (size > kMaxBodyBytes) {
      EXPECT_EQ(out, (std::vector<std::string>{"!", "2"}));
      EXPECT_NE(problem.find("larger than 67108864"), std::string::npos) << problem;
      EXPECT_LE(most_held, 65536u);
    } else {
      EXPECT_EQ(out, (std::vector<std::string>{std::to_string(size), "2"}));
    }
  }
}

TEST(Framing, MeasuresJsonWithoutParsing) {
  struct Case {
    std::string json;
    std::size_t depth;  // the deepest nesting in it
    std::size_t items;  // its openings and commas
  };
  const Case cases[] = {
      {"", 0, 0},
      {"5", 0, 0},
      {"[]", 1, 1},
      {"{\"a\":[1,{\"b\":[]}]}", 4, 5},
      {"[][][]", 1, 3},
      {"[\"[[,[[\"]", 1, 1},      // brackets and a comma in a string
      {"[\"\\\"[[,\"]", 1, 1},    // after an escaped quote, still in the string
      {"[\"\\\\\",[[]]]", 3, 4},  // an escaped backslash ends no string
      {"]]]]][[", 2, 2},          // closings without openings go below nothing
      {"[1,2,3,4,5,6]", 1, 6},
      {std::string(600, '['), 600, 600},
  };
  for (const Case& c : cases) {
    const JsonExtent whole = MeasureJson(c.json, {c.depth, c.items});
    EXPECT_EQ(whole.depth, c.depth) << c.json;
    EXPECT_EQ(whole.items, c.items) << c.json;
    // Past a limit the count stops there.
    if (c.depth > 0) {
      EXPECT_EQ(MeasureJson(c.json, {c.depth - 1, c.items}).depth, c.depth) << c.json;
    }
    if (c.items > 0) {
      EXPECT_EQ(MeasureJson(c.json, {c.depth, c.items - 1}).items, c.items) << c.json;
    }
  }
}

TEST(Framing, FramesWhatItSends) {
  EXPECT_EQ(Frame("{\"é\":1}"), "Content-Length: 8\r\n\r\n{\"é\":1}");  // bytes, not characters
  EXPECT_EQ(Cut(Frame("[]") + Frame("{}"), 3), (std::vector<std::string>{"[]", "{}"}));
}

}  // namespace
}  // namespace lsp
