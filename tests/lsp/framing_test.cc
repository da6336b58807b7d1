// SPDX-License-Identifier: MIT
#include "framing.h"

#include <gtest/gtest.h>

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
    {"a length too large to take", "Content-Length: 999999999\r\n\r\n" + kGood, {"!", "{}"}},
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

TEST(Framing, FramesWhatItSends) {
  EXPECT_EQ(Frame("{\"é\":1}"), "Content-Length: 8\r\n\r\n{\"é\":1}");  // bytes, not characters
  EXPECT_EQ(Cut(Frame("[]") + Frame("{}"), 3), (std::vector<std::string>{"[]", "{}"}));
}

}  // namespace
}  // namespace lsp
