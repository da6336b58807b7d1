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
    {kSig + "\x01\x01\x00\x01\x00general\0"s + "\0b.rc\0"s + "\x01\x34\x12\x01\x00y\0"s + "\0\0"s + "\x01\x02\x00\x01\x00z\0\x7f"s,
     {"msgview: general", "b.rc:4660:1: y", "msgview: z"}, true, 0},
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
  };
  for (const Case& test : cases) EXPECT_EQ(test.line, FormatMessage(test.message)) << test.message.file;
}

}  // namespace
}  // namespace msgview
