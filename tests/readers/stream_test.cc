// SPDX-License-Identifier: MIT
#include "stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgview {
namespace {

using namespace std::string_literals;

const std::string kSig = "HV#PIP#OK\0"s;

struct StreamCase {
  std::string bytes;
  std::vector<std::string> lines;  // the messages read, formatted
  bool ok;
  std::size_t fault_offset;
};

const StreamCase kStreams[] = {
    {kSig + "\x7f", {}, true, 0},
    // a.rc, line 5, column 1, text x
    {kSig + "\0a.rc\0"s + "\x01\x05\x00\x01\x00x\0"s + "\x7f", {"a.rc:5:1: x"}, true, 0},
    // a message of no file, then a file, then no file again
    {kSig + "\x01\x01\x00\x01\x00general\0"s + "\0b.rc\0"s + "\x01\x34\x12\x01\x00y\0"s + "\0\0"s +
         "\x01\x02\x00\x01\x00z\0\x7f"s,
     {"msgview: general", "b.rc:4660:1: y", "msgview: z"},
     true,
     0},
    {"HV#PIP#NO\0\x7f"s, {}, false, 0},
    {kSig, {}, false, 10},
    {kSig + "\x01\x05\x00\x01\x00x\0"s, {"msgview: x"}, false, 17},
    {kSig + "\x01\x05\x00\x01\x00x"s, {}, false, 10},
    {kSig + "\x01\x05"s, {}, false, 10},
    {kSig + "\0a.rc"s, {}, false, 10},
    {kSig + "\x02"s, {}, false, 10},
    {kSig + "\x7f\x7f"s, {}, false, 11},
};

TEST(MessageStream, ReadsRecordsAndFindsTheFirstFault) {
  for (const StreamCase& test : kStreams) {
    StreamResult result = ReadStream(test.bytes);
    std::vector<std::string> lines;
    for (const Message& m : result.messages) lines.push_back(FormatMessage(m));
    EXPECT_EQ(test.lines, lines) << test.bytes.size();
    EXPECT_EQ(test.ok, result.ok) << test.bytes.size();
    if (!test.ok) {
      EXPECT_EQ(test.fault_offset, result.fault_offset) << result.fault;
    }
  }
}

// A stream read as it arrives, in pieces of any size, gives the messages,
// verdict and fault of the whole stream read at once.
TEST(MessageStream, PiecesReadAsTheWhole) {
  for (const StreamCase& test : kStreams) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
      StreamReader reader;
      std::vector<std::string> lines;
      for (std::size_t at = 0; at < test.bytes.size(); at += piece) {
        if (!StreamFeed(reader, std::string_view(test.bytes).substr(at, piece),
                        [&lines](const Message& m) { lines.push_back(FormatMessage(m)); })) {
          break;
        }
      }
      EXPECT_EQ(test.lines, lines) << test.bytes.size() << " in pieces of " << piece;
      EXPECT_EQ(test.ok, StreamEnd(reader)) << test.bytes.size() << " in pieces of " << piece;
      if (!test.ok) {
        EXPECT_EQ(test.fault_offset, reader.fault_offset) << reader.fault;
      }
    }
  }
}

// A field may be as long as the limit, not longer: a stream without the
// byte 0 that ends a field cannot fill the memory.
TEST(MessageStream, FieldsUpToTheLimit) {
  const std::string longest(kFieldLimit, 'n');
  struct Case {
    std::string bytes;
    bool ok;
    std::string fault;
    std::size_t messages;
  };
  const Case cases[] = {
      {kSig + "\0"s + longest + "\0\x01\x01\x00\x01\x00"s + longest + "\0\x7f"s, true, "", 1},
      {kSig + "\0"s + longest + "n", false, "file name longer than 65536 bytes", 0},
      {kSig + "\x01\x01\x00\x01\x00x\0\x01\x01\x00\x01\x00"s + longest + "n\0\x7f"s, false,
       "message text longer than 65536 bytes", 1},
  };
  for (const Case& test : cases) {
    StreamResult result = ReadStream(test.bytes);
    EXPECT_EQ(test.ok, result.ok);
    EXPECT_EQ(test.fault, result.fault);
    EXPECT_EQ(test.messages, result.messages.size());
    if (!test.ok) {
      EXPECT_EQ(test.messages == 0 ? 10u : 17u, result.fault_offset);
    }
  }
}

// What editors are given: the blanks that the filters keep around a file
// name are dropped, a name of blanks only is no file, and the text stays as
// the stream holds it.
TEST(MessageStream, LinesForEditors) {
  struct Case {
    Message message;
    std::string line;
  };
  const Case cases[] = {
      {{"main.rc", 14, 1, " undefined keyword"}, "main.rc:14:1:  undefined keyword"},
      {{" lib.def", 1, 1, " Bad keyword"}, "lib.def:1:1:  Bad keyword"},
      {{"\tmy file.rc \t", 3, 1, "x"}, "my file.rc:3:1: x"},
      {{"-x.rc", 0, 1, ""}, "-x.rc:0:1: "},
      {{"", 1, 1, " File not found"}, "msgview:  File not found"},
      {{"  ", 7, 1, "a.rc:3: x"}, "msgview: a.rc:3: x"},
      // Control bytes, the tab aside, as \ooo: no escape sequence reaches the
      // terminal and a line feed cannot start a forged line.
      {{"a\nb.rc:9:1: forged\n", 2, 1, " \x1b]0;PWNED\x07\x1b[2J\tx\x7f"},
       "a\\012b.rc:9:1: forged\\012:2:1:  \\033]0;PWNED\\007\\033[2J\tx\\177"},
      {{"", 1, 1, "\r\x01\x1f \x80\xff\\"}, "msgview: \\015\\001\\037 \\200\xff\\"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.line, FormatMessage(test.message)) << test.message.file;
}

}  // namespace
}  // namespace msgview
